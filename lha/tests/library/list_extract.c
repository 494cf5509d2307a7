/* A C program using libunlha's C entry points: lists ARCHIVE, extracts it into DIR and checks
 * the result codes of a good and of a failing command and the cutting of a short buffer. */
#include <lha/unlha.h>
#include <stdio.h>
#include <string.h>

static char output[20000];

static int expect(const char* what, int16_t got, int16_t wanted) {
    if (got == wanted) return 0;
    fprintf(stderr, "%s: result %d, expected %d\n%s", what, got, wanted, output);
    return 1;
}

int main(int argc, char** argv) {
    char command[8192];
    char small[8];
    int failures = 0;
    if (argc != 3) {
        fputs("usage: list_extract_c ARCHIVE DIR\n", stderr);
        return 2;
    }
    snprintf(command, sizeof command, "l \"%s\"", argv[1]);
    failures += expect("l", UnLha(command, output, (int16_t)sizeof output), UNLHA_OK);
    if (strstr(output, "docs/history.txt") == NULL) {
        fputs("l: the listing does not name docs/history.txt\n", stderr);
        ++failures;
    }
    /* A short buffer cuts the text and keeps the result. */
    failures += expect("l into 8 bytes", UnLha(command, small, (int16_t)sizeof small), UNLHA_OK);
    if (strlen(small) != sizeof small - 1) {
        fputs("l into 8 bytes: the text is not cut to 7 bytes and a NUL\n", stderr);
        ++failures;
    }
    snprintf(command, sizeof command, "x \"%s\" \"%s/\"", argv[1], argv[2]);
    failures += expect("x", UnLha(command, output, (int16_t)sizeof output), UNLHA_OK);
    snprintf(command, sizeof command, "l \"%s/no such archive.lzh\"", argv[2]);
    failures += expect("l of a missing archive", UnLha(command, output, (int16_t)sizeof output),
                       UNLHA_CANNOT_OPEN);
    failures += expect("an unknown verb", UnLha("q x.lzh", output, (int16_t)sizeof output),
                       UNLHA_BAD_COMMAND);
    failures += expect("cursor mode", UnLhaSetCursorMode(0), 0);
    return failures == 0 ? 0 : 1;
}
