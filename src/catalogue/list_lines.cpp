// Changes to List1 go through these so that the entries beside the lines stay index for index.
#include "app/form1.h"

namespace mokuren {

void Form1::clearList() {
    window_.listClear();
    Entries.clear();
}

void Form1::appendLine(std::string line, std::optional<CatalogueEntry> entry) {
    window_.listAppend(std::move(line));
    Entries.append(std::move(entry));
}

void Form1::removeLine(int index) {
    window_.listRemove(index);
    Entries.remove(index);
}

void Form1::removeLines(const std::vector<int>& ascending) {
    if (ascending.empty()) return;
    window_.listRemoveLines(ascending);
    Entries.removeMany(ascending);
}

}  // namespace mokuren
