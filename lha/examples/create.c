/* Creates (or updates) an archive: adds the given files or folders, and a note made in memory
 * under an exact name, then commits the rewrite.  Usage: create ARCHIVE PATH... */
#include <lha/unlha_archive.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: create ARCHIVE PATH...\n", stderr);
        return 2;
    }
    unlha_archive* archive = unlha_new();
    if (archive == NULL) return 10;
    int result = unlha_open_write(archive, argv[1], UNLHA_WRITE_UPDATE);
    for (int i = 2; result == UNLHA_OK && i < argc; ++i)
        result = unlha_add_path(archive, argv[i], NULL, UNLHA_METHOD_LH5, 0);
    if (result == UNLHA_OK) {
        static const char note[] = "made by the create example\n";
        result = unlha_add_bytes(archive, "メモ/note〜1.txt", note, strlen(note),
                                 (int64_t)time(NULL), 0644, UNLHA_METHOD_LH5, 0);
    }
    /* Nothing is written before the commit; a failed commit leaves the archive as it was. */
    if (result == UNLHA_OK) result = unlha_commit(archive);
    if (result != UNLHA_OK)
        fprintf(stderr, "create: %s\n", unlha_error_message(archive));
    else
        printf("%s: %zu entries\n", argv[1], unlha_entry_count(archive));
    unlha_free(archive);
    return result;
}
