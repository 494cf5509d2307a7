// Plans every entry first (walking folders, converting names), then rewrites the archive once.
#include "archive/add.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/atomic_file.h"
#include "archive/mapped_file.h"
#include "lha/codepage.h"

namespace lha {
namespace {

struct Item {
    std::string fsPath;      // UTF-8, for the file system
    std::string storedPath;  // CP932, for the header
    bool isFolder = false;
    struct stat info {};
};

struct Plan {
    std::vector<Item> items;
    std::set<std::string> storedPaths;
    dev_t archiveDev = 0;
    ino_t archiveIno = 0;
    bool archiveExists = false;
};

struct Failure {
    std::int16_t code;
    std::string message;
};

std::string stripTrailingSlash(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::uint16_t> small(unsigned long value) {
    if (value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

NewHeader headerFor(const Item& item) {
    NewHeader h;
    h.path = item.storedPath;
    h.mtime = item.info.st_mtime;
    h.unixMode = static_cast<std::uint16_t>(item.info.st_mode & 0xFFFF);
    h.uid = small(item.info.st_uid);
    h.gid = small(item.info.st_gid);
    return h;
}

bool isArchiveItself(const Plan& plan, const struct stat& st) {
    return plan.archiveExists && st.st_dev == plan.archiveDev && st.st_ino == plan.archiveIno;
}

void addItem(Plan& plan, Item item) {
    if (item.storedPath.empty()) return;  // "." or "/" itself: only its contents are stored
    if (!plan.storedPaths.insert(item.storedPath).second) return;  // named twice: once is enough
    plan.items.push_back(std::move(item));
}

std::optional<Failure> walkFolder(Plan& plan, const std::string& fsFolder,
                                  const std::string& storedFolder, CommandOutput& output) {
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    // The root arrives as "" so that its children read "/name", not "//name".
    std::unique_ptr<DIR, DirCloser> dir(::opendir(fsFolder.empty() ? "/" : fsFolder.c_str()));
    if (!dir) return Failure{result::kCannotOpen, fsFolder + ": cannot read the folder"};
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir.get())) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || name.starts_with(kTempPrefix)) continue;
        names.emplace_back(name);
    }
    dir.reset();
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
        Item item;
        item.fsPath = fsFolder + "/" + name;
        auto cp932 = utf8ToCp932(name);
        if (!cp932)
            return Failure{result::kNameEncoding,
                           item.fsPath + ": the name cannot be stored in CP932"};
        item.storedPath = storedFolder.empty() ? *cp932 : storedFolder + "/" + *cp932;
        if (::lstat(item.fsPath.c_str(), &item.info) != 0)
            return Failure{result::kCannotOpen, item.fsPath + ": cannot read"};
        if (S_ISLNK(item.info.st_mode)) {
            // A link to a file stores the file; links to folders could loop and are left out.
            struct stat target {};
            if (::stat(item.fsPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
                output.line(item.fsPath + ": symbolic link skipped");
                continue;
            }
            item.info = target;
        }
        if (isArchiveItself(plan, item.info)) continue;
        if (S_ISDIR(item.info.st_mode)) {
            item.isFolder = true;
            std::string fsChild = item.fsPath, storedChild = item.storedPath;
            addItem(plan, std::move(item));
            if (auto f = walkFolder(plan, fsChild, storedChild, output)) return f;
        } else if (S_ISREG(item.info.st_mode)) {
            addItem(plan, std::move(item));
        } else {
            output.line(item.fsPath + ": not a regular file, skipped");
        }
    }
    return std::nullopt;
}

std::optional<Failure> planInput(Plan& plan, const std::string& input, CommandOutput& output) {
    if (input.empty()) return Failure{result::kBadCommand, "a: empty file name"};
    auto fsPath = cp932ToUtf8(input);
    if (!fsPath) return Failure{result::kNameEncoding, input + ": not a valid CP932 name"};
    Item item;
    item.fsPath = *fsPath;
    item.storedPath = storedPathOf(input);
    if (::stat(item.fsPath.c_str(), &item.info) != 0)
        return Failure{result::kCannotOpen, input + ": no such file or folder"};
    if (isArchiveItself(plan, item.info))
        return Failure{result::kBadCommand, input + ": an archive cannot hold itself"};
    if (S_ISDIR(item.info.st_mode)) {
        item.isFolder = true;
        std::string fsChild = stripTrailingSlash(item.fsPath), storedChild = item.storedPath;
        if (fsChild.empty()) fsChild = "/";
        addItem(plan, std::move(item));
        return walkFolder(plan, fsChild == "/" ? std::string() : fsChild, storedChild, output);
    }
    if (!S_ISREG(item.info.st_mode))
        return Failure{result::kCannotOpen, input + ": not a regular file"};
    if (item.storedPath.empty()) return Failure{result::kBadCommand, input + ": no file name"};
    addItem(plan, std::move(item));
    return std::nullopt;
}

// The bytes of an input file. Files up to kReadLimit are read into memory: one that another
// program shortens meanwhile then gives a short read, not the SIGBUS of a shrinking map (which
// would end the whole program). Larger ones are mapped, so that memory does not follow them.
constexpr std::uint64_t kReadLimit = 256u << 20;

class InputData {
  public:
    static Result<InputData> open(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return Error::Io;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Error::Io;
        }
        InputData data;
        if (static_cast<std::uint64_t>(st.st_size) > kReadLimit) {
            ::close(fd);
            auto mapped = MappedFile::open(path);
            if (!mapped) return mapped.error();
            data.map_.emplace(std::move(*mapped));
            return data;
        }
        // The size it had when opened: what is appended meanwhile is not taken.
        data.buffer_.resize(static_cast<std::size_t>(st.st_size));
        std::size_t filled = 0;
        while (filled < data.buffer_.size()) {
            ssize_t n = ::read(fd, data.buffer_.data() + filled, data.buffer_.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                return Error::Io;
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        ::close(fd);
        data.buffer_.resize(filled);
        return data;
    }
    std::span<const std::uint8_t> bytes() const {
        return map_ ? map_->bytes() : std::span<const std::uint8_t>(buffer_);
    }

  private:
    std::vector<std::uint8_t> buffer_;
    std::optional<MappedFile> map_;
};

// A lone end marker: what deleting every entry leaves behind.
bool isEmptyArchive(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::uint8_t bytes[2] = {1, 1};
    ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return n == 1 && bytes[0] == 0;
}

std::int16_t failWith(CommandOutput& output, const Failure& f) {
    output.fail(f.code, f.message);
    return output.result();
}

}  // namespace

std::string storedPathOf(const std::string& givenPath) {
    std::string out;
    std::string_view rest = givenPath;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty()) out.push_back('/');
            out.append(part);
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return out;
}

std::int16_t addToArchive(const std::string& archive, const std::vector<std::string>& inputs,
                          const EncoderOptions& options, CommandOutput& output) {
    if (inputs.empty()) return failWith(output, {result::kBadCommand, "a: no file named"});
    auto archiveFs = cp932ToUtf8(archive);
    if (!archiveFs)
        return failWith(output, {result::kNameEncoding, archive + ": not a valid CP932 name"});

    Plan plan;
    struct stat archiveInfo {};
    if (::stat(archiveFs->c_str(), &archiveInfo) == 0) {
        plan.archiveExists = true;
        plan.archiveDev = archiveInfo.st_dev;
        plan.archiveIno = archiveInfo.st_ino;
    } else if (errno != ENOENT) {
        return failWith(output, {result::kCannotOpen, archive + ": " + std::strerror(errno)});
    }

    // The existing archive, unless it is new (or an empty file, which holds nothing to keep).
    std::optional<ArchiveReader> reader;
    if (plan.archiveExists && archiveInfo.st_size > 0 && !isEmptyArchive(*archiveFs)) {
        auto opened = ArchiveReader::open(*archiveFs);
        if (!opened) {
            Error e = opened.error();
            std::int16_t code = e == Error::NotArchive ? result::kNotArchive
                                : e == Error::Io       ? result::kCannotOpen
                                                       : result::kBrokenArchive;
            return failWith(output, {code, archive + ": cannot add to this file"});
        }
        if (!opened->walkStatus())
            return failWith(output, {result::kBrokenArchive,
                                     archive + ": the archive is damaged; nothing added"});
        reader.emplace(std::move(*opened));
    }

    for (const auto& input : inputs)
        if (auto f = planInput(plan, input, output)) return failWith(output, *f);
    if (plan.items.empty()) return failWith(output, {result::kBadCommand, "a: nothing to add"});

    std::uint64_t totalBytes = 0;
    for (const auto& item : plan.items)
        if (!item.isFolder) totalBytes += static_cast<std::uint64_t>(item.info.st_size);
    output.progressStart(plan.items.size(), totalBytes);

    auto out = AtomicFile::create(*archiveFs);
    if (!out) return failWith(output, {result::kCannotWrite, archive + ": cannot write here"});

    const bool selfExtractor = reader && isOurSelfExtractor(*reader);
    if (!beginRewrite(*out, selfExtractor))
        return failWith(output, {result::kCannotWrite, archive + ": write failed"});
    if (reader) {
        int fd = ::open(archiveFs->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return failWith(output, {result::kCannotOpen, archive + ": cannot read"});
        std::vector<bool> keep;
        for (const auto& e : reader->entries()) {
            bool replaced = plan.storedPaths.count(stripTrailingSlash(e.path)) > 0 ||
                            plan.storedPaths.count(stripTrailingSlash(e.storedPath)) > 0;
            keep.push_back(!replaced);
        }
        Status copied = copyKeptEntries(*out, fd, *reader, keep, !selfExtractor);
        ::close(fd);
        if (!copied) return failWith(output, {result::kCannotWrite, archive + ": write failed"});
    }

    for (const auto& item : plan.items) {
        if (item.isFolder) {
            if (auto s = writeFolderEntry(*out, headerFor(item)); !s)
                return failWith(output, {result::kCannotWrite, item.fsPath + ": write failed"});
            output.line(item.storedPath + "/");
            output.progressEntryDone();
            continue;
        }
        auto data = InputData::open(item.fsPath);
        if (!data) return failWith(output, {result::kCannotOpen, item.fsPath + ": cannot read"});
        auto written = writeFileEntry(*out, headerFor(item), data->bytes(), options);
        if (!written) {
            std::int16_t code = written.error() == Error::Io              ? result::kCannotWrite
                                : written.error() == Error::UnsafeName    ? result::kUnsafeName
                                : written.error() == Error::LimitExceeded ? result::kLimitExceeded
                                                                          : result::kInternal;
            return failWith(output, {code, item.fsPath + ": cannot be added"});
        }
        std::uint64_t size = data->bytes().size();
        auto ratio = size == 0
                         ? 100u
                         : static_cast<unsigned>((written->packedSize * 1000 + size / 2) / size);
        output.line(item.storedPath + " " + std::string(methodId(written->method)) + " " +
                    std::to_string(ratio / 10) + "." + std::to_string(ratio % 10) + "%");
        output.progressBytes(size);
        output.progressEntryDone();
    }
    if (auto s = endRewrite(*out, selfExtractor); !s)
        return failWith(output, {result::kCannotWrite, archive + ": write failed"});
    if (auto s = out->commit(); !s)
        return failWith(output, {result::kCannotWrite, archive + ": cannot replace the archive"});
    output.progressFinish();
    return output.result();
}

}  // namespace lha
