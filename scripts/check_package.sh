#!/usr/bin/env bash
# Builds the Debian packages and checks them as a user of a clean Debian 12 would meet them:
# lintian, their contents, installing them with apt, the installed unlha on the sample archive,
# programs built against the installed library, the desktop entry, the AppStream metadata, the
# MIME association and the man pages. The
# packages are removed again at the end (also when a check fails). Needs root for apt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh
version=$(dpkg-parsechangelog -S Version)
packages=(mokuren libunlha2 libunlha-dev python3-unlha)
debs=()
for p in "${packages[@]}"; do debs+=("build/deb/${p}_${version}_amd64.deb"); done
work=$(mktemp -d)
cleanup() {
  local installed=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && installed+=("$p")
  done
  if ((${#installed[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq "${installed[@]}" >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check_package: $*" >&2
  exit 1
}

echo "== lintian"
# No error and no warning is accepted; lintian refuses nothing for root, it only says so.
lintian --fail-on error,warning build/deb/*.changes 2> >(grep -v 'root privileges' >&2)

echo "== contents"
# Files and links, without folders, of every package, against the list the README promises.
expected=$work/expected
actual=$work/actual
cat >"$expected" <<'EOF'
mokuren ./usr/bin/mokuren
mokuren ./usr/bin/mokuren-help
mokuren ./usr/bin/mokuren-viewer
mokuren ./usr/bin/unlha
mokuren ./usr/share/applications/mokuren.desktop
mokuren ./usr/share/doc/mokuren/changelog.gz
mokuren ./usr/share/doc/mokuren/copyright
mokuren ./usr/share/doc/mokuren/examples/SAMPLE.LZH
mokuren ./usr/share/man/man1/mokuren-help.1.gz
mokuren ./usr/share/man/man1/mokuren-viewer.1.gz
mokuren ./usr/share/man/man1/mokuren.1.gz
mokuren ./usr/share/man/man1/unlha.1.gz
mokuren ./usr/share/metainfo/org.example.Mokuren.metainfo.xml
mokuren ./usr/share/mokuren/MKR9708.hlp
mokuren ./usr/share/pixmaps/mokuren.xpm
libunlha2 ./usr/lib/x86_64-linux-gnu/libunlha.so.2
libunlha2 ./usr/lib/x86_64-linux-gnu/libunlha.so.2.0.0
libunlha2 ./usr/share/doc/libunlha2/changelog.gz
libunlha2 ./usr/share/doc/libunlha2/copyright
libunlha-dev ./usr/include/lha/unlha.h
libunlha-dev ./usr/include/lha/unlha_archive.h
libunlha-dev ./usr/lib/x86_64-linux-gnu/libunlha.a
libunlha-dev ./usr/lib/x86_64-linux-gnu/libunlha.so
libunlha-dev ./usr/lib/x86_64-linux-gnu/pkgconfig/unlha.pc
libunlha-dev ./usr/share/doc/libunlha-dev/changelog.gz
libunlha-dev ./usr/share/doc/libunlha-dev/copyright
libunlha-dev ./usr/share/doc/libunlha-dev/examples/create.c
libunlha-dev ./usr/share/doc/libunlha-dev/examples/extract.c
libunlha-dev ./usr/share/doc/libunlha-dev/examples/list.c
libunlha-dev ./usr/share/man/man3/unlha_archive.3.gz
python3-unlha ./usr/lib/python3/dist-packages/unlha/__init__.py
python3-unlha ./usr/lib/python3/dist-packages/unlha/__main__.py
python3-unlha ./usr/lib/python3/dist-packages/unlha/_unlha.cpython-311-x86_64-linux-gnu.so
python3-unlha ./usr/share/doc/python3-unlha/changelog.gz
python3-unlha ./usr/share/doc/python3-unlha/copyright
EOF
# The icons: each size the tree holds, and the scalable one when there is one.
if [[ -d data/icons/hicolor ]]; then
  for png in data/icons/hicolor/*/mokuren.png; do
    size=${png#data/icons/hicolor/}
    echo "mokuren ./usr/share/icons/hicolor/${size%/*}/apps/mokuren.png"
  done >>"$expected"
else
  echo "mokuren ./usr/share/icons/hicolor/32x32/apps/mokuren.png" >>"$expected"
fi
[[ ! -e data/icons/mokuren.svg ]] ||
  echo "mokuren ./usr/share/icons/hicolor/scalable/apps/mokuren.svg" >>"$expected"
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -c "$deb" | awk -v p="$name" '$1 !~ /^d/ { print p, $6 }'
done | LC_ALL=C sort >"$actual"
LC_ALL=C sort -o "$expected" "$expected"
diff -u "$expected" "$actual" || fail "the packages' contents differ from the expected paths"

echo "== install"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${debs[@]/#/./}" >/dev/null
[[ $(command -v unlha) == /usr/bin/unlha ]] || fail "unlha is not on the PATH"

echo "== unlha on the sample archive"
sample=/usr/share/doc/mokuren/examples/SAMPLE.LZH
unlha l "$sample" >"$work/list" || fail "unlha l: result $?"
grep -q 'history.txt' "$work/list" || fail "unlha l does not list docs/history.txt"
unlha t "$sample" >/dev/null || fail "unlha t: result $?"
mkdir "$work/out"
unlha x "$sample" "$work/out/" >/dev/null || fail "unlha x: result $?"
diff -r samples/files "$work/out" || fail "the extracted files differ from samples/files"
rc=0
unlha x "$sample" "$work/out/" >/dev/null || rc=$?
# Without -c the files extracted a moment ago are kept and reported: a failure, not a success.
[[ $rc -ne 0 ]] || fail "unlha x over existing files reported success"
rc=0
unlha q "$sample" >/dev/null 2>&1 || rc=$?
[[ $rc -eq 1 ]] || fail "unlha with an unknown verb: result $rc, expected 1"

echo "== the installed Python module"
/usr/bin/python3 -m unlha -t "$sample" >/dev/null || fail "python3 -m unlha -t: result $?"
/usr/bin/python3 -c 'import sys, unlha; n = unlha.LhaFile(sys.argv[1]).namelist(); assert "docs/history.txt" in n, n' "$sample" ||
  fail "the installed module does not list the sample"

echo "== a C and a C++ program against the installed library (pkg-config unlha)"
lha/tests/library/build_and_run.sh "$sample" samples/files "$work/library"

echo "== desktop entry, AppStream, MIME association, man pages"
desktop-file-validate /usr/share/applications/mokuren.desktop
# --no-net: the screenshot's web address is checked for its form, not fetched.
appstreamcli validate --no-net /usr/share/metainfo/org.example.Mokuren.metainfo.xml
# A private, empty user configuration, so only what the package installed decides.
default=$(XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
  xdg-mime query default application/x-lzh-compressed)
[[ $default == mokuren.desktop ]] || fail "xdg-mime: the default for .lzh is '$default'"
for page in unlha mokuren mokuren-viewer; do
  man -w "$page" >/dev/null || fail "man $page: not found"
done
man unlha 2>/dev/null | grep -q 'EXIT STATUS' || fail "man unlha does not render"

echo "== remove"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq "${packages[@]}" >/dev/null
[[ ! -e /usr/bin/unlha ]] || fail "/usr/bin/unlha is still there after removing the package"
echo "check_package: all checks passed for ${debs[*]##*/}"
