/* Lists an archive's entries with the structured interface: one line per entry with its size,
 * method, CRC, time and exact UTF-8 name.  Usage: list ARCHIVE */
#define _POSIX_C_SOURCE 200809L /* localtime_r */
#include <lha/unlha_archive.h>
#include <stdio.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: list ARCHIVE\n", stderr);
        return 2;
    }
    unlha_archive* archive = unlha_new();
    if (archive == NULL) return 10;
    int result = unlha_open_path(archive, argv[1]);
    if (result != UNLHA_OK) {
        fprintf(stderr, "list: %s\n", unlha_error_message(archive));
        unlha_free(archive);
        return result;
    }
    tzset(); /* once: localtime() would look at the time zone again for every entry */
    for (size_t i = 0; i < unlha_entry_count(archive); ++i) {
        const unlha_entry* e = unlha_entry_at(archive, i);
        char when[32] = "";
        if (e->time_kind != UNLHA_TIME_NONE) {
            time_t t = (time_t)e->mtime;
            struct tm local;
            if (localtime_r(&t, &local) != NULL)
                strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        }
        printf("%10llu %s %04x %-19s %s%s\n", (unsigned long long)e->original_size, e->method,
               (unsigned)e->crc, when, e->name, e->kind == UNLHA_KIND_FOLDER ? "/" : "");
    }
    /* Entries after a damaged header are not there: say so rather than list less in silence. */
    result = unlha_walk_result(archive);
    if (result != UNLHA_OK) fprintf(stderr, "list: %s\n", unlha_error_message(archive));
    unlha_free(archive);
    return result;
}
