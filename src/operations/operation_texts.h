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

}  // namespace mokuren
