// The program's name and place, and its bytes: stub + entries + end marker.
#include "sfx/sfx_maker.h"

#include "archive/archive_writer.h"
#include "sfx/sfx_layout.h"

namespace lha {
namespace {

bool isUpperCaseExtension(std::string_view ext) {
    bool letters = false;
    for (char c : ext) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') letters = true;
    }
    return letters;
}

}  // namespace

std::string selfExtractorName(std::string_view name) {
    auto dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + ".exe";
    std::string_view ext = name.substr(dot + 1);
    return std::string(name.substr(0, dot)) + (isUpperCaseExtension(ext) ? ".EXE" : ".exe");
}

std::string selfExtractorPath(const std::string& archive, const std::string& folder) {
    auto slash = archive.rfind('/');
    std::string baseName = slash == std::string::npos ? archive : archive.substr(slash + 1);
    std::string targetFolder = folder;
    if (targetFolder.empty())
        targetFolder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : archive.substr(0, slash);
    if (targetFolder.back() != '/') targetFolder.push_back('/');
    return targetFolder + selfExtractorName(baseName);
}

Status writeSelfExtractor(AtomicFile& out, const ArchiveReader& reader,
                          std::span<const std::uint8_t> stub, const ByteProgress& progress) {
    // The target may be the archive itself (a self-extractor made again): the entries are read
    // from the file opened before, which the rename leaves intact.
    const std::uint8_t marker = 0;
    if (auto s = beginSelfExtractor(out); !s) return s;
    // Every entry, copied as "d" copies the entries it keeps.
    if (auto s = copyKeptEntries(out, reader.fd(), reader, {}, false, progress); !s) return s;
    if (auto s = out.write({&marker, 1}); !s) return s;
    return finishSelfExtractor(out, stub);
}

}  // namespace lha
