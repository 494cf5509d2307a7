#!/usr/bin/env bash
# The layers below the archive layer are pure code: they never touch a file, a folder or a
# descriptor (the archive layer owns the file system). Fails naming each such function that one
# of the given static libraries calls.
# Usage: pure_layers.sh LIBRARY...
set -euo pipefail
# C calls on files, folders and descriptors, and the C++ library's file streams and filesystem.
forbidden='^(open|open64|openat|openat64|creat|creat64|close|read|write|pread|pread64|pwrite|pwrite64|lseek|lseek64|fcntl|fcntl64|ioctl|dup|dup2|dup3|fsync|fdatasync|ftruncate|ftruncate64|mmap|mmap64|opendir|fdopendir|readdir|readdir64|closedir|rename|renameat|renameat2|unlink|unlinkat|mkdir|mkdirat|rmdir|link|linkat|symlink|symlinkat|readlink|readlinkat|stat|stat64|lstat|lstat64|fstat|fstat64|fstatat|fstatat64|statx|access|faccessat|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|utimensat|futimens|chdir|fchdir|getcwd|realpath|fopen|fopen64|freopen|tmpfile|mkstemp|mkostemp|remove|flock|lockf)$|filesystem|basic_filebuf|basic_[io]?fstream'
status=0
for library in "$@"; do
  calls=$(nm -u --format=just-symbols "$library" | sed 's/@.*//' | sort -u | grep -E "$forbidden" || true)
  if [ -n "$calls" ]; then
    echo "$library touches the file system: $(echo "$calls" | tr '\n' ' ')"
    status=1
  fi
done
exit $status
