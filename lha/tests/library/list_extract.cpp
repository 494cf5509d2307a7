// A C++ program using libunlha's string overload, named results and progress callback: lists
// ARCHIVE, extracts it into DIR with progress reports and checks the result codes.
#include <lha/unlha.h>

#include <cstdio>
#include <string>

namespace {

int expect(const char* what, std::int16_t got, std::int16_t wanted, const std::string& text) {
    if (got == wanted) return 0;
    std::fprintf(stderr, "%s: result %d, expected %d\n%s", what, got, wanted, text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: list_extract_cpp ARCHIVE DIR\n", stderr);
        return 2;
    }
    const std::string archive = std::string("\"") + argv[1] + "\"";
    const std::string folder = std::string("\"") + argv[2] + "/\"";
    int failures = 0;
    std::string text;
    failures += expect("l", UnLha("l " + archive, text), lha::result::kOk, text);
    if (text.find("docs/history.txt") == std::string::npos) {
        std::fputs("l: the listing does not name docs/history.txt\n", stderr);
        ++failures;
    }

    lha::Progress last;
    int reports = 0;
    lha::UnLhaSetProgressCallback([&](const lha::Progress& p) {
        last = p;
        ++reports;
        return true;  // go on
    });
    UnLhaSetCursorMode(1);
    failures += expect("x", UnLha("x " + archive + " " + folder, text), lha::result::kOk, text);
    UnLhaSetCursorMode(0);
    lha::UnLhaSetProgressCallback({});
    if (reports == 0 || last.entriesDone != last.entriesTotal || last.entriesTotal == 0) {
        std::fprintf(stderr, "x: %d progress reports, the last at %llu of %llu entries\n", reports,
                     static_cast<unsigned long long>(last.entriesDone),
                     static_cast<unsigned long long>(last.entriesTotal));
        ++failures;
    }
    // Without -c the files just extracted are kept: a failure, reported as such.
    if (UnLha("x " + archive + " " + folder, text) == lha::result::kOk) {
        std::fputs("x over the extracted files reported success\n", stderr);
        ++failures;
    }
    const std::string missing = std::string("\"") + argv[2] + "/none.lzh\"";
    failures += expect("t of a missing archive", UnLha("t " + missing, text),
                       lha::result::kCannotOpen, text);
    return failures == 0 ? 0 : 1;
}
