// Name matching, the same for every verb: full path first, then file name, then wildcards.
#include <gtest/gtest.h>

#include "archive/name_match.h"

namespace lha {
namespace {

std::vector<Entry> entries(std::initializer_list<const char*> paths) {
    std::vector<Entry> list;
    for (const char* p : paths) {
        Entry e;
        e.path = p;
        e.setStoredPath(p);
        list.push_back(e);
    }
    return list;
}

TEST(MatchNames, Rules) {
    const auto list = entries({"README.TXT", "doc/README.TXT", "doc/a.txt", "src/b.c", "x*y",
                               "\x95\x5C.txt", "\x83\x5C\x83\x5C.doc"});
    struct Case {
        const char* name;
        std::vector<std::size_t> selected;
        MatchKind kind;
        bool spansFolders;
    };
    const std::vector<Case> cases = {
        {"doc/README.TXT", {1}, MatchKind::FullPath, false},
        {"doc\\README.TXT", {1}, MatchKind::FullPath, false},  // '\' is a separator too
        {"README.TXT", {0}, MatchKind::FullPath, false},       // the full path wins
        {"a.txt", {2}, MatchKind::FileName, false},
        {"*.*", {0, 1, 2, 3, 4, 5, 6}, MatchKind::Wildcard, true},
        {"*", {0, 1, 2, 3, 4, 5, 6}, MatchKind::Wildcard, true},
        {"*.TXT", {0, 1}, MatchKind::Wildcard, true},
        {"doc/*", {1, 2}, MatchKind::Wildcard, false},
        {"?.c", {3}, MatchKind::Wildcard, false},
        {"x*y", {4}, MatchKind::FullPath, false},           // literal before wildcard
        {"\x95\x5C.txt", {5}, MatchKind::FullPath, false},  // 0x5C inside a kanji
        {"?.txt", {2, 5}, MatchKind::Wildcard, true},       // '?' takes a whole kanji
        {"\x83\x5C*", {6}, MatchKind::Wildcard, false},     // a kanji ending in 0x5C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = selectEntries(list, c.name);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s->indices, c.selected);
        EXPECT_EQ(s->kind, c.kind);
        EXPECT_EQ(s->spansFolders, c.spansFolders);
    }
}

// Exact names: \u{X} escapes stand for their character, "*" and "*.*" select everything even
// beside an entry named so, and an escaped '*' or '?' asks for the character itself.
TEST(MatchNames, EscapesAndWildcardCharactersInNames) {
    const auto list = entries(
        {"*.*", "a*.txt", "a1.txt", "caf\\u{00E9}.txt", "\x81\x7C.txt", "\\u{2212}.txt", "ABC"});
    struct Case {
        const char* name;
        std::vector<std::size_t> selected;
    };
    const std::vector<Case> cases = {
        {"*.*", {0, 1, 2, 3, 4, 5, 6}},
        {"*", {0, 1, 2, 3, 4, 5, 6}},
        {"\\u{2A}.\\u{2A}", {0}},
        {"a\\u{2a}.txt", {1}},
        {"a*.txt", {1}},          // literal first, as before
        {"a\\u{3F}.txt", {}},     // a literal '?' is not a wildcard
        {"caf\\u{E9}.txt", {3}},  // any case, any number of digits
        {"caf\\u{0000e9}.txt", {3}},
        {"caf?.txt", {3}},       // an escape is one character for '?'
        {"\x81\x7C.txt", {4}},   // － and − are two entries
        {"\\u{FF0D}.txt", {4}},  // an escape of a CP932 character is that character
        {"\\u{2212}.txt", {5}},
        {"\\u{41}B\\u{0043}", {6}},
        {"\\u{2F}ABC", {}},  // an escaped '/' never separates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = selectEntries(list, c.name);
        if (c.selected.empty()) {
            EXPECT_FALSE(s.ok());
            continue;
        }
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s->indices, c.selected);
    }
}

TEST(MatchNames, Positions) {
    EXPECT_EQ(*entryAtPosition(3, "-#1"), 0u);
    EXPECT_EQ(*entryAtPosition(3, "-#3"), 2u);
    EXPECT_EQ(entryAtPosition(3, "-#4").error(), Error::NoMatch);
    EXPECT_EQ(entryAtPosition(3, "-#0").error(), Error::NoMatch);
    for (const char* bad : {"-#", "-#x", "-#1a", "-#-1", "-#99999999999999999999"})
        EXPECT_EQ(entryAtPosition(3, bad).error(), Error::BadRequest) << bad;
}

TEST(MatchNames, CaseSensitiveAndNoMatch) {
    const auto list = entries({"README.TXT", "dir/file"});
    for (const char* name : {"readme.txt", "README", "dir/fil", "ir/file", "*.doc", ""}) {
        SCOPED_TRACE(name);
        auto s = selectEntries(list, name);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), Error::NoMatch);
    }
}

TEST(MatchNames, FileNameInSeveralFoldersSpansFolders) {
    const auto list = entries({"a/same.txt", "b/same.txt", "c/other.txt"});
    auto s = selectEntries(list, "same.txt");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->kind, MatchKind::FileName);
    EXPECT_EQ(s->indices, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(s->spansFolders);
}

TEST(MatchNames, StoredAndConvertedPathsBothMatch) {
    Entry e;
    e.path = "\x93\xFA.txt";              // CP932
    e.setStoredPath("\xE6\x97\xA5.txt");  // UTF-8 as a Unix tool stored it
    for (const char* name : {"\x93\xFA.txt", "\xE6\x97\xA5.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(selectEntries({e}, name).ok());
    }
}

TEST(MatchNames, WildcardsStayLinearOnHostilePatterns) {
    const std::string text(5000, 'a');
    EXPECT_FALSE(wildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*b", text));
    EXPECT_TRUE(wildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a", text));
}

}  // namespace
}  // namespace lha
