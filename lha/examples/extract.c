/* Extracts every entry of an archive into a folder, with progress on stderr, and then prints
 * one named entry through a stream.  Usage: extract ARCHIVE FOLDER [NAME] */
#include <lha/unlha_archive.h>
#include <stdio.h>

static int show(const unlha_progress* p, void* user) {
    (void)user;
    fprintf(stderr, "\r%llu/%llu entries", (unsigned long long)p->entries_done,
            (unsigned long long)p->entries_total);
    return 1; /* 0 would cancel */
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fputs("usage: extract ARCHIVE FOLDER [NAME]\n", stderr);
        return 2;
    }
    unlha_archive* archive = unlha_new();
    if (archive == NULL) return 10;
    int result = unlha_open_path(archive, argv[1]);
    if (result == UNLHA_OK) {
        unlha_set_progress(archive, show, NULL);
        result = unlha_extract(archive, argv[2], NULL, 0, UNLHA_EXISTING_REPLACE, 0);
        fputc('\n', stderr);
    }
    size_t index = 0;
    if (result == UNLHA_OK && argc == 4 &&
        (result = unlha_find_entry(archive, argv[3], &index)) == UNLHA_OK) {
        unlha_stream* stream = NULL;
        result = unlha_stream_open(archive, index, &stream);
        char buffer[65536];
        size_t got = 0;
        /* The CRC is checked before the last bytes are handed out. */
        while (result == UNLHA_OK &&
               (result = unlha_stream_read(stream, buffer, sizeof buffer, &got)) == UNLHA_OK &&
               got > 0)
            fwrite(buffer, 1, got, stdout);
        if (result != UNLHA_OK && stream != NULL)
            fprintf(stderr, "extract: %s\n", unlha_stream_error_message(stream));
        unlha_stream_close(stream);
    }
    if (result != UNLHA_OK && *unlha_error_message(archive) != '\0')
        fprintf(stderr, "extract: %s\n", unlha_error_message(archive));
    unlha_free(archive);
    return result;
}
