// Files and folders for the engine's tests: one way to read and write a file, one scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lha::test {

using Bytes = std::vector<std::uint8_t>;

// The whole file; throws std::runtime_error when it cannot be read (a test that expects a file
// must not go on with nothing).
Bytes readFile(const std::string& path);
// Creates or replaces the file; throws std::runtime_error when it cannot be written.
void writeFile(const std::string& path, const Bytes& bytes);
void writeFile(const std::string& path, std::string_view text);

// A fresh folder under the build tree (the system's temporary folder outside the tests),
// removed with its contents at the end, read-only folders inside it included.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

}  // namespace lha::test
