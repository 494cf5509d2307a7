// The dialog texts of the entry operations, in CP932 (the comments give them in Unicode); the
// all-files filter they share with others is text::kAllFilesFilter.
#pragma once

#include <string_view>

#include "app/texts.h"

namespace mokuren {

// "Lha ファイル解凍": title of the extraction dialog.
inline constexpr std::string_view kExtractTitle =
    "Lha \x83t\x83@\x83"
    "C\x83\x8B\x89\xF0\x93\x80";

// "EXEファイル(*.EXE)|*.EXE|全てのﾌｧｲﾙ(*.*)|*.*|": the first description full-width, the second
// half-width.
inline constexpr std::string_view kExeFilter =
    "EXE\x83t\x83@\x83"
    "C\x83\x8B(*.EXE)|*.EXE|\x91S\x82\xC4\x82\xCC\xCC\xA7\xB2\xD9(*.*)|*.*|";

// "実行ファイル作製": title of the self-extractor dialog.
inline constexpr std::string_view kExeTitle =
    "\x8E\xC0\x8Ds\x83t\x83@\x83"
    "C\x83\x8B\x8D\xEC\x90\xBB";

// "個のファイルをそれぞれ表示します。よろしいですか？": after the number of viewers that
// viewing would start, when that is more than kViewersWithoutQuestion.
inline constexpr std::string_view kManyViewersQuestion =
    "\x8C\xC2\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x82\xBB\x82\xEA\x82\xBC\x82"
    "\xEA\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x81\x42\x82\xE6\x82\xEB\x82\xB5\x82\xA2"
    "\x82\xC5\x82\xB7\x82\xA9\x81\x48";

// "個の項目を、同じ名前の追加するファイルで置き換えます。よろしいですか？": after the number of
// entries that files dropped onto the list would replace.
inline constexpr std::string_view kReplaceByDropQuestion =
    "\x8C\xC2\x82\xCC\x8D\x80\x96\xDA\x82\xF0\x81\x41\x93\xAF\x82\xB6\x96\xBC\x91\x4F\x82\xCC"
    "\x92\xC7\x89\xC1\x82\xB7\x82\xE9\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC5\x92\x75\x82\xAB"
    "\x8A\xB7\x82\xA6\x82\xDC\x82\xB7\x81\x42\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7"
    "\x82\xA9\x81\x48";

// Viewing more entries than this asks first: every viewer is a window of its own, and hundreds
// of them exhaust the display's connections.
inline constexpr int kViewersWithoutQuestion = 16;

}  // namespace mokuren
