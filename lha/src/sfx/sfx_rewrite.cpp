// The frame of a rewrite, with or without our stub around it.
#include "sfx/sfx_rewrite.h"

#include "sfx/sfx_layout.h"
#include "sfx/sfx_stub_image.h"

namespace lha {
namespace {

// Our stub sits behind the archive; the current one replaces it (a newer build may differ).
Status endSelfExtractor(AtomicFile& out) {
    auto stub = sfxStubImage();
    if (stub.empty()) return Error::UnsupportedMethod;
    return finishSelfExtractor(out, stub);
}

bool isOurSelfExtractor(const ArchiveReader& reader) {
    return isSelfExtractorLayout(reader.read(0, kSelfExtractorArchiveOffset),
                                 reader.firstHeaderOffset());
}

}  // namespace

RewriteFrame rewriteFrame(const ArchiveReader& reader) {
    if (!isOurSelfExtractor(reader)) return {};
    return {false, beginSelfExtractor, endSelfExtractor};
}

}  // namespace lha
