// mmap of the archive: the walk and the decoders read it in place, whatever its size.
#include "archive/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace lha {

// Maps a regular file read-only and keeps one owner for the mapping. open() fills the pointer and
// size together; a move takes both and leaves the source null, and the destructor unmaps only a
// non-null pointer, so a mapping is released once.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
}

Result<MappedFile> MappedFile::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error::Io;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error::Io;
    }
    MappedFile file;
    // mmap refuses a length of zero, so an empty file keeps the null pointer and size 0 of a
    // default object.
    if (st.st_size > 0) {
        void* p =
            mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return Error::Io;
        }
        file.data_ = static_cast<const std::uint8_t*>(p);
        file.size_ = static_cast<std::size_t>(st.st_size);
        madvise(p, file.size_, MADV_SEQUENTIAL);
    }
    ::close(fd);
    // The mapping outlives the closed descriptor.
    return file;
}

}  // namespace lha
