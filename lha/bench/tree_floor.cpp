// The least a process can do to make a tree of files: what extraction would cost with no
// archive to read and nothing to decode, as a whole process to time beside the extractors
// (peers.sh floor). Reads a manifest of "path size" lines (folders before what they hold, as
// find lists a tree) and makes each file with that many bytes, on one thread.
//
//   tree_floor safe|unsafe MANIFEST DESTINATION
//
// safe: what extraction does, no partly written file ever under its name: an unnamed file
// (O_TMPFILE), written, its time set, linked into place by its descriptor (through /proc where
// the kernel refuses that), closed. unsafe: the file created under its name, written, its time
// set, closed (4 calls), as the tools that do not keep that promise do. A line "path/ 0" is a
// folder, made with mkdirat.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& what) {
    std::cerr << "tree_floor: " << what << ": " << std::strerror(errno) << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "safe") != 0 && std::strcmp(argv[1], "unsafe") != 0)) {
        std::cerr << "usage: tree_floor safe|unsafe MANIFEST DESTINATION\n";
        return 2;
    }
    const bool safe = std::strcmp(argv[1], "safe") == 0;
    std::ifstream manifest(argv[2]);
    std::vector<std::pair<std::string, std::size_t>> files;
    std::string line;
    std::size_t largest = 0;
    while (std::getline(manifest, line)) {
        const auto space = line.rfind(' ');
        if (space == std::string::npos || space == 0) continue;
        files.emplace_back(line.substr(0, space), std::stoul(line.substr(space + 1)));
        largest = std::max(largest, files.back().second);
    }
    std::vector<char> bytes(largest, 'x');
    const int root = ::open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return fail(argv[3]);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    // The folder last used stays open, as an extractor's folder cache keeps it.
    std::string folderPath;
    int folder = root;
    bool emptyPath = true;
    for (const auto& [path, size] : files) {
        if (path.back() == '/') {
            if (::mkdirat(root, path.c_str(), 0777) != 0) return fail(path);
            continue;
        }
        const auto slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (parent != folderPath) {
            if (folder != root) ::close(folder);
            folder = parent.empty() ? root : ::openat(root, parent.c_str(), O_RDONLY | O_DIRECTORY);
            if (folder < 0) return fail(parent);
            folderPath = parent;
        }
        int fd =
            safe ? ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644)
                 : ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return fail(path);
        if (::write(fd, bytes.data(), size) != static_cast<ssize_t>(size)) return fail(path);
        if (::futimens(fd, times) != 0) return fail(path);
        if (safe) {
            if (emptyPath && ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) != 0)
                emptyPath = false;
            if (!emptyPath) {
                const std::string proc = "/proc/self/fd/" + std::to_string(fd);
                if (::linkat(AT_FDCWD, proc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
                    return fail(path);
            }
        }
        ::close(fd);
    }
    return 0;
}
