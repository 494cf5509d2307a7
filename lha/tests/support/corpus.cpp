// TSV parsing for the corpus tables.
#include "support/corpus.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lha::test {
namespace {

// Returns one entry per column, empty columns included, so positions line up with the header row.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline reports nothing after a final tab: "a\t" would give only "a". The extra empty field
    // restores the last column.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs all four characters and two hex digits; anything else is copied
        // unchanged, backslash included. "\x83" becomes 8 * 16 + 3 = 131, and the jump of 3 plus
        // the loop's own step passes the four characters.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hexValue(s[i + 2]) >= 0 &&
            hexValue(s[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 2]) * 16 + hexValue(s[i + 3]));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::map<std::string, std::string>> readTable(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::map<std::string, std::string>> rows;
    // A file that cannot be opened gives no rows, just like an empty one.
    if (!std::getline(in, line)) return rows;
    const auto header = splitTabs(line);
    while (std::getline(in, line)) {
        const auto fields = splitTabs(line);
        std::map<std::string, std::string> row;
        // Every header column gets a key, so a short row reads as empty strings; fields beyond the
        // header are dropped.
        for (std::size_t i = 0; i < header.size(); ++i)
            row[header[i]] = i < fields.size() ? fields[i] : "";
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

bool CorpusArchive::huge() const {
    return file.find("jca02266-lha/lha-test5") != std::string::npos ||
           file.find("h2_huge") != std::string::npos;
}

std::string corpusDir() {
    const std::string dir = LHA_CORPUS_DIR;
    if (std::filesystem::exists(dir + "/ARCHIVES.tsv")) return dir;
    return {};
}

std::string corpusMissing() {
    return "corpus not found at " LHA_CORPUS_DIR " (CMake cache variable MOKUREN_CORPUS_DIR)";
}

std::vector<CorpusArchive> loadCorpus(const std::string& dir) {
    std::vector<CorpusArchive> archives;
    std::map<std::string, std::size_t> index;
    for (auto& row : readTable(dir + "/ARCHIVES.tsv")) {
        // Taken before the push_back, the size is the position the new archive will have. A
        // position stays valid when the vector grows, which a pointer would not.
        index[row["archive"]] = archives.size();
        archives.push_back({row["archive"], row["expected"], {}});
    }
    for (auto& row : readTable(dir + "/MANIFEST.tsv")) {
        auto it = index.find(row["archive"]);
        // Manifest rows for an archive that ARCHIVES.tsv does not list are skipped.
        if (it == index.end()) continue;
        CorpusEntry e;
        e.path = unescape(row["entry_path"]);
        // The number conversions throw on an empty or non-numeric field, so a damaged manifest
        // stops the load rather than giving zeros.
        e.level = std::stoi(row["header_level"]);
        e.method = row["method"];
        e.originalSize = std::stoull(row["original_size"]);
        e.compressedSize = std::stoull(row["compressed_size"]);
        e.crc16 = row["crc16"];
        e.sha256 = row["sha256"];
        e.mtime = row["mtime"];
        archives[it->second].entries.push_back(std::move(e));
    }
    return archives;
}

}  // namespace lha::test
