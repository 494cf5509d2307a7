#!/usr/bin/env python3
"""Writes the benchmark's second, real corpus into the folder given as argument, from the files
of the packages every Debian 12 system holds: those of Priority "required" and every package
they depend on, recursively (what a minimal installation, such as a container's, contains).

  systext/  the licences of /usr/share/common-licenses, then those packages' changelogs and
            manual pages (every language), decompressed, in that order and in path order within
            each, joined into files of about 4 MiB (text-00.txt, ...) at file boundaries
  sysexe/   those packages' ELF programs and shared libraries, each once (hard links and
            usrmerge's twins are one file), under the file's own name (a second file of the same
            name gets its folder's name in front)

systext.MANIFEST and sysexe.MANIFEST (beside the folders) name every source file with its package, version and size, so that two
machines' sets can be compared; the same packages give the same bytes. Files that a package lists
but the system lacks (a container may leave out documentation) are left out and counted.
"""
import gzip
import hashlib
import os
import shutil
import subprocess
import sys

MB = 1 << 20
PART = 4 * MB


def installed_packages():
    fields = "${Package}\t${Version}\t${Priority}\t${Depends}, ${Pre-Depends}\t${Provides}\t${db:Status-Abbrev}\n"
    out = subprocess.run(["dpkg-query", "-W", "-f=" + fields], capture_output=True, text=True,
                         check=True).stdout
    info = {}
    provides = {}
    for line in out.splitlines():
        name, version, priority, depends, provided, status = line.split("\t")
        if not status.startswith("ii"):
            continue
        info[name] = (version, priority, depends)
        for p in provided.split(","):
            p = p.strip().split(" ")[0]
            if p:
                provides.setdefault(p, []).append(name)
    return info, provides


def base_system(info, provides):
    """The required packages and their dependencies; of alternatives the first installed."""
    todo = sorted(p for p, (_, priority, _) in info.items() if priority == "required")
    seen = set()
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for clause in info[name][2].split(","):
            for alternative in clause.split("|"):
                dep = alternative.strip().split(" ")[0].split(":")[0]
                if not dep:
                    continue
                if dep in info:
                    todo.append(dep)
                    break
                if dep in provides:
                    todo.append(sorted(provides[dep])[0])
                    break
    return sorted(seen)


def package_files(packages):
    """Regular files (not links) of the packages: path -> package."""
    owner = {}
    for name in packages:
        out = subprocess.run(["dpkg-query", "-L", name], capture_output=True, text=True).stdout
        for path in out.splitlines():
            owner.setdefault(path, name)
    return owner


def is_text_source(path):
    if path.startswith("/usr/share/common-licenses/"):
        return 0
    base = os.path.basename(path)
    if path.startswith("/usr/share/doc/") and base.startswith("changelog") and base.endswith(".gz"):
        return 1
    if path.startswith("/usr/share/man/") and path.endswith(".gz"):
        return 2
    return None


def is_program_source(path):
    base = os.path.basename(path)
    in_bin = any(path.startswith(d) for d in ("/bin/", "/sbin/", "/usr/bin/", "/usr/sbin/"))
    return in_bin or ".so" in base and (base.endswith(".so") or ".so." in base)


def read_if_file(path):
    if os.path.islink(path) or not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_system_corpus.py FOLDER")
    root = sys.argv[1]
    info, provides = installed_packages()
    packages = base_system(info, provides)
    owner = package_files(packages)
    missing = 0
    for kind in ("systext", "sysexe"):
        shutil.rmtree(os.path.join(root, kind), ignore_errors=True)

    texts = sorted((kind, path) for path in owner if (kind := is_text_source(path)) is not None)
    os.makedirs(os.path.join(root, "systext"), exist_ok=True)
    manifest = []
    part = bytearray()
    parts = 0

    def flush():
        nonlocal part, parts
        with open(os.path.join(root, "systext", f"text-{parts:02}.txt"), "wb") as f:
            f.write(part)
        parts += 1
        part = bytearray()

    for kind, path in texts:
        data = read_if_file(path)
        if data is None:
            missing += not os.path.lexists(path)
            continue
        if kind != 0:
            data = gzip.decompress(data)
        if part and len(part) + len(data) > PART:
            flush()
        part += data
        name = owner[path]
        manifest.append(f"text-{parts:02}.txt\t{path}\t{name}\t{info[name][0]}\t{len(data)}")
    if part:
        flush()
    with open(os.path.join(root, "systext.MANIFEST"), "w") as f:
        f.write("\n".join(manifest) + "\n")

    os.makedirs(os.path.join(root, "sysexe"), exist_ok=True)
    manifest = []
    seen = set()
    names = set()
    for path in sorted(p for p in owner if is_program_source(p)):
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        st = os.stat(path)
        if (st.st_dev, st.st_ino) in seen:
            continue
        data = read_if_file(path)
        if data is None or not data.startswith(b"\x7fELF"):
            continue
        seen.add((st.st_dev, st.st_ino))
        name = os.path.basename(path)
        if name in names:
            name = os.path.basename(os.path.dirname(path)) + "-" + name
        names.add(name)
        with open(os.path.join(root, "sysexe", name), "wb") as f:
            f.write(data)
        package = owner[path]
        sha = hashlib.sha256(data).hexdigest()[:16]
        manifest.append(f"{name}\t{path}\t{package}\t{info[package][0]}\t{len(data)}\t{sha}")
    with open(os.path.join(root, "sysexe.MANIFEST"), "w") as f:
        f.write("\n".join(manifest) + "\n")
    if missing:
        print(f"make_system_corpus.py: {missing} listed texts are not on this system", file=sys.stderr)


if __name__ == "__main__":
    main()
