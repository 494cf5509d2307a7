// A preloaded library for the durability tests: records, in the order the program makes them,
// each flush to disk (fsync, fdatasync) and each rename or link that puts a file under a name,
// into the file named by SYNC_RECORDER_LOG. Files are named by device and inode, so that the
// log shows which file was flushed whatever its name was then (or whether it had one).
//
//   sync reg|dir DEV:INO     a flush of a file or a folder
//   place DEV:INO NAME       the file DEV:INO now under NAME (its last component)
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void record(const char* line) {
    const char* path = getenv("SYNC_RECORDER_LOG");
    if (path == nullptr) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, line, strlen(line));
    close(fd);
}

void recordSync(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    char line[128];
    snprintf(line, sizeof line, "sync %s %lu:%lu\n", S_ISDIR(st.st_mode) ? "dir" : "reg",
             static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino));
    record(line);
}

// After a successful rename or link to `name` in `folder`.
void recordPlace(int folder, const char* name) {
    struct stat file {};
    if (fstatat(folder, name, &file, AT_SYMLINK_NOFOLLOW) != 0) return;
    const char* slash = strrchr(name, '/');
    char line[4200];
    snprintf(line, sizeof line, "place %lu:%lu %s\n", static_cast<unsigned long>(file.st_dev),
             static_cast<unsigned long>(file.st_ino), slash ? slash + 1 : name);
    record(line);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    const int result = real(fd);
    if (result == 0) recordSync(fd);
    return result;
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    if (result == 0) recordSync(fd);
    return result;
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    if (result == 0) recordPlace(AT_FDCWD, to);
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = real(fromFolder, from, toFolder, to);
    if (result == 0) recordPlace(toFolder, to);
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0) recordPlace(toFolder, to);
    return result;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0) recordPlace(toFolder, to);
    return result;
}

}  // extern "C"
