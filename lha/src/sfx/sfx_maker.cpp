// Stub + entries + end marker, through an atomic file.
#include "sfx/sfx_maker.h"

#include <fcntl.h>
#include <unistd.h>

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "command/archive_session.h"
#include "lha/codepage.h"
#include "sfx/sfx_layout.h"
#include "sfx/sfx_stub_image.h"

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

std::int16_t makeSelfExtractor(const std::string& archive, const std::string& folder,
                               CommandOutput& output) {
    auto fail = [&](std::int16_t code, const std::string& message) {
        output.fail(code, message);
        return output.result();
    };
    auto stub = sfxStubImage();
    if (stub.empty()) return fail(result::kInternal, "s: no self-extractor stub in this program");
    auto archiveFs = cp932ToUtf8(archive);
    auto folderFs = cp932ToUtf8(folder);
    if (!archiveFs || !folderFs) return fail(result::kNameEncoding, "s: not a valid CP932 name");

    auto reader = openArchive(archive, output);
    if (!reader) return output.result();
    if (!reader->walkStatus())
        return fail(result::kBrokenArchive, archive + ": the archive is damaged");

    auto slash = archiveFs->rfind('/');
    std::string baseName = slash == std::string::npos ? *archiveFs : archiveFs->substr(slash + 1);
    std::string targetFolder =
        folderFs->empty() ? (slash == std::string::npos ? "." : archiveFs->substr(0, slash))
                          : *folderFs;
    if (targetFolder.empty()) targetFolder = "/";
    std::string target = (targetFolder.back() == '/' ? targetFolder : targetFolder + "/") +
                         selfExtractorName(baseName);

    auto out = AtomicFile::create(target, 0777);
    if (!out) return fail(result::kCannotWrite, target + ": cannot write here");
    // The target may be the archive itself (a self-extractor made again): the entries are read
    // from the mapped original, which the rename leaves intact.
    const std::uint8_t marker = 0;
    auto entries = reader->bytes().subspan(reader->firstHeaderOffset(),
                                           reader->entriesEnd() - reader->firstHeaderOffset());
    if (!beginSelfExtractor(*out) || !out->write(entries) || !out->write({&marker, 1}) ||
        !finishSelfExtractor(*out, stub))
        return fail(result::kCannotWrite, target + ": write failed");
    if (!out->commit()) return fail(result::kCannotWrite, target + ": cannot be written");
    output.line(utf8ToCp932(target).value_or(target));
    return output.result();
}

}  // namespace lha
