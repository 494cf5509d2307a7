// Guessing the encoding of a Japanese text file: UTF-8, CP932 (Shift-JIS), EUC-JP or ISO-2022-JP.
#pragma once

#include <QString>

#include <string_view>

namespace mokuren::viewer {

enum class Encoding { Ascii, Utf8, Cp932, EucJp, Iso2022Jp };

struct DecodedText {
    Encoding encoding = Encoding::Ascii;
    QString text;
    bool exact = true;  // false when no encoding fitted every byte (bad bytes show as U+FFFD)
};

// The encoding's name as the viewer shows it.
QString encodingName(Encoding encoding);

// Picks the encoding in which the bytes decode without error; where several do (CP932 and EUC-JP
// share many byte pairs), the one whose text reads most like Japanese.
DecodedText decodeJapaneseText(std::string_view bytes);

}  // namespace mokuren::viewer
