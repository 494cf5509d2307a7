/*
 * Converts text through an iconv descriptor and gives the whole result or nullopt, never a part.
 * The two CP932 converters live as long as their thread and are reused. Each run() therefore
 * starts from a reset descriptor.
 */
#include "common/strict_iconv.h"

#include <cerrno>
#include <vector>

namespace lha {

Converter::Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

Converter::~Converter() {
    if (ok()) iconv_close(cd_);
}

std::optional<std::string> Converter::run(std::string_view input) {
    if (!ok()) return std::nullopt;
    // Back to the initial shift state: a run that failed midway may have left another one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string output;
    std::vector<char> in(input.begin(), input.end());
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        output.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            // The buffer is full; iconv has advanced inPtr and inLeft, so the next round goes on
            // from there.
            if (errno == E2BIG) continue;
            return std::nullopt;  // EILSEQ: invalid or unconvertible; EINVAL: cut at the end
        }
        // A positive count is of characters converted irreversibly.
        if (rc != 0) return std::nullopt;
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // Stateful encodings such as ISO-2022-JP may need a closing escape, written here.
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    output.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return output;
}

Converter& toUtf8FromCp932() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& toCp932FromUtf8() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

std::optional<std::string> convertOnce(const char* to, const char* from, std::string_view input) {
    Converter c(to, from);
    return c.run(input);
}

}  // namespace lha
