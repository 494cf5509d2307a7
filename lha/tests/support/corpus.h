// Reading the corpus's ARCHIVES.tsv and MANIFEST.tsv (see its README).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lha::test {

struct CorpusEntry {
    std::string path;  // entry_path with \xNN decoded
    int level = 0;
    std::string method;
    std::uint64_t originalSize = 0;
    std::uint64_t compressedSize = 0;
    std::string crc16;  // hex, may be empty
    std::string sha256;
    std::string mtime;  // "YYYY-MM-DD HH:MM:SS", UTC (DOS times as stored)
};

struct CorpusArchive {
    std::string file;  // relative to the corpus folder
    std::string
        expected;  // "ok", "ok: ...", "error: ...", "must not write outside ...", "special: ..."
    std::vector<CorpusEntry> entries;
    bool ok() const { return expected.rfind("ok", 0) == 0; }
    bool huge() const;  // expands to several GiB
};

// The corpus folder (CMake cache variable MOKUREN_CORPUS_DIR), or "" when it is not there.
std::string corpusDir();
// Why a test that needs the corpus is skipped: "corpus not found at ...".
std::string corpusMissing();
std::vector<CorpusArchive> loadCorpus(const std::string& dir);

}  // namespace lha::test
