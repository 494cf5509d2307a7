// Begin and end of every rewrite, with or without our stub around it.
#include "sfx/sfx_rewrite.h"

#include "archive/archive_writer.h"
#include "sfx/sfx_layout.h"
#include "sfx/sfx_stub_image.h"

namespace lha {

bool isOurSelfExtractor(const ArchiveReader& reader) {
    return isSelfExtractorLayout(reader.read(0, kSelfExtractorArchiveOffset),
                                 reader.firstHeaderOffset());
}

Status beginRewrite(AtomicFile& out, bool selfExtractor) {
    return selfExtractor ? beginSelfExtractor(out) : Status{};
}

Status endRewrite(AtomicFile& out, bool selfExtractor) {
    if (auto s = writeEndMarker(out); !s) return s;
    if (!selfExtractor) return {};
    // Our stub sits behind the archive; the current one replaces it (a newer build may differ).
    auto stub = sfxStubImage();
    if (stub.empty()) return Error::UnsupportedMethod;
    return finishSelfExtractor(out, stub);
}

}  // namespace lha
