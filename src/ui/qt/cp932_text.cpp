// CP932 conversion with explicit error policies: substitute on display, refuse on the way back.
// Every conversion is the engine's; this file only chooses which one a use of the window needs.
#include "ui/qt/cp932_text.h"

#include <QByteArray>
#include <QFile>

namespace mokuren::qt {
namespace {

QString fromUtf8(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QString fromCp932(std::string_view bytes) {
    if (auto exact = lha::cp932ExactToUtf8(bytes)) return fromUtf8(*exact);
    // Character by character: an invalid or cut-off byte is one column, one '?'.
    std::string utf8;
    utf8.reserve(bytes.size() * 3 / 2);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t width = lha::cp932CharLength(bytes, pos);
        if (auto one = lha::cp932ToUtf8(bytes.substr(pos, width))) {
            utf8 += *one;
            pos += width;
        } else {
            utf8 += '?';
            ++pos;
        }
    }
    return fromUtf8(utf8);
}

std::optional<std::string> toCp932(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return lha::utf8ToCp932(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::string toCp932Marked(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return lha::utf8ToCp932Display(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<QString> toSystemPath(std::string_view cp932Path) {
    const lha::PathConversion conversion = lha::systemPathFromCp932(cp932Path);
    if (!conversion) return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(conversion.path));
}

lha::PathConversion fromSystemPath(const QString& path) {
    const QByteArray utf8 = QFile::encodeName(path);
    return lha::cp932PathFromSystem(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), true);
}

}  // namespace mokuren::qt
