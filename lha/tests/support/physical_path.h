// Where a symlink really leads, judged on the file system as the kernel resolves it and not by
// any lexical rule of the extraction: shared by the hostile-archive tests and the extraction
// fuzz target, so that both can catch a link chain that climbs out through another link.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace lha::physical {

// The absolute location `path` leads to, every symlink on the way followed. Past a component
// that does not exist the rest is taken by name ("missing/../.." climbs), so a dangling link is
// judged by where it would lead once that component appears. "" for a link loop.
inline std::string resolve(const std::string& path) {
    std::vector<std::string> todo;  // components still to walk, the next one last
    auto push = [&](const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t slash = text.find('/', start);
            if (slash == std::string::npos) slash = text.size();
            parts.push_back(text.substr(start, slash - start));
            start = slash + 1;
        }
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    };
    push(path);
    std::string done;  // resolved so far, "" for "/"
    bool missing = false;
    int links = 0;
    while (!todo.empty()) {
        const std::string part = todo.back();
        todo.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            done.erase(done.empty() ? 0 : done.rfind('/'));
            continue;
        }
        const std::string next = done + "/" + part;
        struct stat st {};
        if (!missing && ::lstat(next.c_str(), &st) != 0) missing = true;
        if (!missing && S_ISLNK(st.st_mode)) {
            if (++links > 40) return "";
            char target[4096];
            const ssize_t n = ::readlink(next.c_str(), target, sizeof target - 1);
            if (n < 0) return "";
            const std::string t(target, static_cast<std::size_t>(n));
            if (!t.empty() && t.front() == '/') done.clear();
            push(t);
            continue;
        }
        done = next;
    }
    return done.empty() ? "/" : done;
}

// True when the link at `linkPath` leads to `root` or below it (a loop leads nowhere: true).
inline bool leadsInside(const std::string& linkPath, const std::string& root) {
    struct Free {
        void operator()(char* p) const { ::free(p); }
    };
    const std::unique_ptr<char, Free> realRoot(::realpath(root.c_str(), nullptr));
    if (!realRoot) return false;
    const std::string base(realRoot.get());
    const std::string where = resolve(linkPath);
    return where.empty() || where == base || where.starts_with(base + "/");
}

}  // namespace lha::physical
