// Rewriting an archive that is our own self-extractor (sfx_layout.h): its stub is not copied but
// put around the rewritten archive anew, so that the program keeps working.
#pragma once

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "common/error.h"

namespace lha {

bool isOurSelfExtractor(const ArchiveReader& reader);
// The start of a rewrite: room for the stub's header when `selfExtractor`.
[[nodiscard]] Status beginRewrite(AtomicFile& out, bool selfExtractor);
// The end: the end marker, and for a self-extractor the current stub around the archive.
[[nodiscard]] Status endRewrite(AtomicFile& out, bool selfExtractor);

}  // namespace lha
