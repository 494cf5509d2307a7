// OS/2 LH/2 stores a folder's extended attributes as an ordinary file of the folder's own name,
// ahead of the folder's contents. Written as a file it would take the folder's place, so such
// entries are recognised and left out of extraction: the folder wins.
#pragma once

#include <vector>

#include "header/entry.h"

namespace lha {

// For each entry, whether it is a file whose path is a folder of a later entry (or a later
// directory entry).
std::vector<bool> folderAttributeFiles(const std::vector<Entry>& entries);

}  // namespace lha
