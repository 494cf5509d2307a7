// Rewriting an archive that is our own self-extractor (sfx_layout.h): its stub is not copied but
// put around the rewritten archive anew, so that the program keeps working.
#pragma once

#include "archive/archive_reader.h"
#include "archive/archive_rewrite.h"

namespace lha {

// How a rewrite of `reader`'s archive frames its entries (archive_rewrite.h): our own program
// gets room for the stub's header in front and the current stub behind; any other archive is
// rewritten plainly, someone else's stub kept.
RewriteFrame rewriteFrame(const ArchiveReader& reader);

}  // namespace lha
