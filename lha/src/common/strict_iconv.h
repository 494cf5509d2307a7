// iconv with a strict error policy: every failure reported, none repaired. The one place the
// engine calls iconv.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace lha {

class Converter {
  public:
    Converter(const char* to, const char* from);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Strict: nullopt on an invalid or unconvertible character and on a conversion iconv itself
    // counts as approximate.
    std::optional<std::string> run(std::string_view input);

  private:
    iconv_t cd_;
};

// One open descriptor per direction and thread: names are converted a character at a time in
// places, and iconv_open costs far more than a conversion.
Converter& toUtf8FromCp932();
Converter& toCp932FromUtf8();

// A conversion between code pages used too rarely to keep a descriptor open.
std::optional<std::string> convertOnce(const char* to, const char* from, std::string_view input);

}  // namespace lha
