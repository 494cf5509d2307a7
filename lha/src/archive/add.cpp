// Walks folders and converts names before anything is written, so that a failing input fails the
// add before the archive is touched.
#include "archive/add.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "archive/atomic_file.h"
#include "archive/path_hash.h"
#include "lha/codepage.h"
#include "lha/system_path.h"

namespace lha {
namespace {

// Removes every trailing slash, so "docs//" becomes "docs" and "/" becomes "". planInput depends
// on both: children are joined as folder + "/" + name, and it handles the empty result separately.
std::string stripTrailingSlash(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

EntryToWrite entryToWrite(const AddItem& item) {
    EntryToWrite e;
    e.path = item.storedPath;
    e.linkTarget = item.linkTarget();
    e.fsPath = item.fsPath().c_str();
    e.mtime = item.mtime;
    e.unixMode = static_cast<std::uint16_t>(item.mode & 0xFFFF);
    // A link, like a folder, is a header without data.
    e.isFolder = item.isFolder || item.isLink();
    e.size = e.isFolder ? 0 : item.size;
    return e;
}

namespace {

// A file-system name as exact CP932 text, unless it holds what "x" would refuse or take apart: a
// control character (a line feed or TAB among them) or a backslash.
std::optional<std::string> storableName(std::string_view utf8) {
    for (char c : utf8) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters without this cast.
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F || b == '\\') return std::nullopt;
    }
    return utf8ToCp932Exact(utf8);
}

// A link's target as exact CP932 text, unless a reader would take it (or the link's name "|")
// apart differently: control characters, a backslash, a '|' in the name.
std::optional<std::string> storableLinkTarget(const std::string& fsPath, std::string_view name) {
    if (name.find('|') != std::string_view::npos) return std::nullopt;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(fsPath.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    return storableName(target);
}

// A file-system path in a message (which is CP932).
std::string shownPath(const std::string& fsPath) {
    return utf8ToCp932Exact(fsPath).value_or(utf8ToCp932Display(fsPath));
}

// Empty components vanish: "a//b/" gives "a" and "b", and "/" gives an empty list.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Device and inode identify the file under any name, hard links included. archiveExists comes
// first because the two ids are only defaults until there is an archive.
bool isArchiveItself(const AddPlan& plan, const struct stat& st) {
    return plan.archiveExists && st.st_dev == plan.archiveDev && st.st_ino == plan.archiveIno;
}

// The slot of `path` in `slots` (a power of two in size): its item's, or the free one where it
// would go.
std::size_t slotOf(const std::deque<AddItem>& items, const std::vector<std::uint32_t>& slots,
                   std::string_view path) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = pathHash(path) & mask;; s = (s + 1) & mask)
        if (slots[s] == 0 || items[slots[s] - 1].storedPath == path) return s;
}

void addItem(AddPlan& plan, AddItem item, const std::string& fsPath, const struct stat& st) {
    if (item.storedPath.empty()) return;  // "." or "/" itself: only its contents are stored
    auto& slots = plan.byStoredPath;
    if (2 * (plan.items.size() + 1) > slots.size()) {
        slots.assign(std::max<std::size_t>(64, 2 * slots.size()), 0);
        for (std::size_t i = 0; i < plan.items.size(); ++i)
            slots[slotOf(plan.items, slots, plan.items[i].storedPath)] =
                static_cast<std::uint32_t>(i + 1);
    }
    const std::size_t slot = slotOf(plan.items, slots, item.storedPath);
    if (slots[slot] != 0) return;  // named twice: once is enough
    item.setFsPath(fsPath);
    item.mtime = st.st_mtime;
    item.mode = st.st_mode;
    item.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    plan.items.push_back(std::move(item));
    slots[slot] = static_cast<std::uint32_t>(plan.items.size());
}

std::optional<Failure> walkFolder(AddPlan& plan, const std::string& fsFolder,
                                  const std::string& storedFolder) {
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    // The root arrives as "" so that its children read "/name", not "//name".
    std::unique_ptr<DIR, DirCloser> dir(::opendir(fsFolder.empty() ? "/" : fsFolder.c_str()));
    if (!dir) return Failure{Error::Io, shownPath(fsFolder) + ": cannot read the folder"};
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir.get())) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || isTempName(name)) continue;
        names.emplace_back(name);
    }
    dir.reset();
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
        AddItem item;
        const std::string fsPath = fsFolder + "/" + name;
        auto stored = storableName(name);
        if (!stored) {
            plan.leftOut.push_back(shownPath(fsPath) +
                                   ": the name cannot be stored (a line feed, TAB, other control "
                                   "character, backslash or invalid UTF-8), left out");
            continue;
        }
        item.storedPath = storedFolder.empty() ? *stored : storedFolder + "/" + *stored;
        struct stat st {};
        if (::lstat(fsPath.c_str(), &st) != 0)
            return Failure{Error::Io, shownPath(fsPath) + ": cannot read"};
        if (S_ISLNK(st.st_mode)) {
            // Stored as the link it is, never followed: following it would store whatever it
            // leads to (anyone who may write into the folder could pull in any file the user
            // can read), and a link to a folder could loop.
            auto target = storableLinkTarget(fsPath, *stored);
            if (!target) {
                plan.leftOut.push_back(shownPath(fsPath) +
                                       ": a symbolic link whose target (or a '|' in its name) "
                                       "cannot be stored, left out");
                continue;
            }
            item.setLinkTarget(std::move(*target));
            addItem(plan, std::move(item), fsPath, st);
            continue;
        }
        if (isArchiveItself(plan, st)) continue;
        if (S_ISDIR(st.st_mode)) {
            item.isFolder = true;
            std::string fsChild = fsPath, storedChild = item.storedPath;
            addItem(plan, std::move(item), fsPath, st);
            if (auto f = walkFolder(plan, fsChild, storedChild)) return f;
        } else if (S_ISREG(st.st_mode)) {
            addItem(plan, std::move(item), fsPath, st);
        } else {
            plan.skipped.push_back(shownPath(fsPath) + ": not a regular file, skipped");
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Failure> planInput(AddPlan& plan, const std::string& input) {
    if (input.empty()) return Failure{Error::BadRequest, "a: empty file name"};
    PathConversion fsPath = systemPathFromCp932(input);
    if (!fsPath)
        return Failure{
            fsPath.problem == PathProblem::Ambiguous ? Error::Ambiguous : Error::NameEncoding,
            describePathProblem(fsPath)};
    AddItem item;
    // Stored under the names the file system has, exactly.
    std::string stored;
    for (const std::string& part : splitPath(storedPathOf(fsPath.path))) {
        auto name = storableName(part);
        if (!name) {
            plan.leftOut.push_back(input +
                                   ": the name cannot be stored (a line feed, TAB, other control "
                                   "character, backslash or invalid UTF-8), left out");
            return std::nullopt;
        }
        stored += stored.empty() ? *name : "/" + *name;
    }
    item.storedPath = std::move(stored);
    struct stat st {};
    if (::stat(fsPath.path.c_str(), &st) != 0)
        return Failure{Error::Io, input + ": no such file or folder"};
    if (isArchiveItself(plan, st))
        return Failure{Error::BadRequest, input + ": an archive cannot hold itself"};
    if (S_ISDIR(st.st_mode)) {
        item.isFolder = true;
        std::string fsChild = stripTrailingSlash(fsPath.path), storedChild = item.storedPath;
        if (fsChild.empty()) fsChild = "/";
        addItem(plan, std::move(item), fsPath.path, st);
        return walkFolder(plan, fsChild == "/" ? std::string() : fsChild, storedChild);
    }
    if (!S_ISREG(st.st_mode)) return Failure{Error::Io, input + ": not a regular file"};
    if (item.storedPath.empty()) return Failure{Error::BadRequest, input + ": no file name"};
    addItem(plan, std::move(item), fsPath.path, st);
    return std::nullopt;
}

AddItem::Rare& AddItem::rare() {
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
}

const std::string& AddItem::linkTarget() const {
    static const std::string kNone;
    return rare_ ? rare_->linkTarget : kNone;
}

void AddItem::setLinkTarget(std::string target) {
    rare().linkTarget = std::move(target);
}

const std::string& AddItem::fsPath() const {
    return rare_ && !rare_->fsPath.empty() ? rare_->fsPath : storedPath;
}

void AddItem::setFsPath(const std::string& path) {
    if (path != storedPath)
        rare().fsPath = path;
    else if (rare_)
        rare_->fsPath = std::string();
}

void AddItem::setStoredPath(std::string path) {
    const std::string fs = fsPath();
    storedPath = std::move(path);
    setFsPath(fs);
}

bool AddPlan::stores(std::string_view storedPath) const {
    return !byStoredPath.empty() && byStoredPath[slotOf(items, byStoredPath, storedPath)] != 0;
}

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
        // Must come before the step below: npos + 1 wraps to 0, nothing would be removed and the
        // loop would not end.
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return out;
}

}  // namespace lha
