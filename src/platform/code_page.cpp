// iconv "CP932" maps 0x5C and 0x7E to ASCII and knows the NEC and IBM extensions. Without
// //TRANSLIT or //IGNORE, every byte that has no mapping stops the conversion with an error.
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace mokuren {
namespace {

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> convert(std::string_view in) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        std::lock_guard lock(mutex_);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        std::string out(in.size() * 2 + 8, '\0');
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        std::size_t done = 0;
        while (true) {
            char* outPtr = out.data() + done;
            std::size_t outLeft = out.size() - done;
            const std::size_t rc =
                iconv(cd_, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
            done = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                if (inLeft == 0) break;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            return std::nullopt;  // EILSEQ or EINVAL: a byte sequence with no exact counterpart
        }
        out.resize(done);
        return out;
    }

  private:
    iconv_t cd_;
    std::mutex mutex_;
};

}  // namespace

std::optional<std::string> cp932ToUtf8(std::string_view cp932) {
    static Converter converter("UTF-8", "CP932");
    return converter.convert(cp932);
}

std::optional<std::string> utf8ToCp932(std::string_view utf8) {
    static Converter converter("CP932", "UTF-8");
    return converter.convert(utf8);
}

}  // namespace mokuren
