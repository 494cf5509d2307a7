// A fake window and platform with a Form1 on them, and helpers to fill List1 the way a listing
// does (63-byte lines, the full stored path kept beside each entry line, a totals line last).
#pragma once

#include <gtest/gtest.h>
#include <lha/codepage.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/form1.h"
#include "operations/path_rules.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"

namespace mokuren::testing {

// UTF-8 test text (this source is UTF-8) as the program's CP932 bytes.
inline std::string cp932(std::string_view utf8) {
    auto bytes = lha::utf8ToCp932(utf8);
    if (!bytes) throw std::runtime_error("not convertible to CP932");
    return *bytes;
}

// A list line in the listing's layout: the name column (cut or padded to 12 bytes), then fixed
// size, ratio, date and time columns.
inline std::string entryLine(std::string_view nameColumn) {
    std::string name(nameColumn.substr(0, 12));
    name.resize(12, ' ');
    return name + "        1,000          567  45.9% 97-08-01 12:34:56";
}

class OperationTest : public ::testing::Test {
  protected:
    FakeWindow window;
    FakePlatform platform;
    Form1 form{window, platform};

    // Lists the entries with these stored paths (at positions 1, 2, ...) plus a totals line,
    // selects `selected` and forgets the calls that filling the list made.
    void list(const std::vector<std::string>& paths, const std::vector<int>& selected = {}) {
        form.clearList();
        std::uint64_t position = 0;
        for (const auto& path : paths)
            form.appendLine(entryLine(baseName(path)), CatalogueEntry{path, 1000, 567, ++position});
        form.appendLine(entryLine("   " + std::to_string(paths.size()) + " files"),
                        CatalogueEntry{});
        select(selected);
        window.calls.clear();
    }
    void select(const std::vector<int>& indices) {
        for (int i : indices) window.selected.at(static_cast<std::size_t>(i)) = true;
    }
};

}  // namespace mokuren::testing
