// CP932 conversion with explicit error policies: substitute on display, refuse on the way back.
#include "ui/qt/cp932_text.h"

#include <QByteArray>

#include <iconv.h>
#include <cerrno>

namespace mokuren::qt {
namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; stops at the first byte it cannot convert. Returns the number
    // of input bytes consumed; the output is appended to `out`.
    std::size_t convert(const char* in, std::size_t inSize, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        std::size_t inLeft = inSize;
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, sizeof buffer - outLeft);
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) break;
        }
        return inSize - inLeft;
    }

  private:
    iconv_t cd_;
};

Converter& decoder() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& encoder() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

QString fromCp932(std::string_view bytes) {
    Converter& c = decoder();
    std::string utf8;
    utf8.reserve(bytes.size() * 3 / 2);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (!c.ok()) {
            utf8.push_back('?');
            ++pos;
            continue;
        }
        pos += c.convert(bytes.data() + pos, bytes.size() - pos, utf8);
        if (pos < bytes.size()) {
            utf8.push_back('?');  // an invalid or cut-off byte: one column, one '?'
            ++pos;
        }
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> toCp932(const QString& text) {
    Converter& c = encoder();
    if (!c.ok()) return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    const auto size = static_cast<std::size_t>(utf8.size());
    if (c.convert(utf8.constData(), size, out) != size) return std::nullopt;
    return out;
}

std::string toCp932Marked(const QString& text) {
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const auto one = toCp932(text.mid(i, n));
        out += one ? *one : std::string("?");
        i += n - 1;
    }
    return out;
}

}  // namespace mokuren::qt
