#!/usr/bin/env bash
# Builds the Debian packages and checks them as a user of a clean Debian 12 would meet them:
# lintian, their contents, installing them with apt, the installed unlha on the sample archive,
# programs built against the installed library, the desktop entry, the AppStream metadata, the
# MIME association, the man pages and the file managers' actions. Before that, the build
# itself: DEB_BUILD_OPTIONS' parallel=N and noopt are honoured, a second build from the same
# source in another folder, umask, time zone and locale gives the same packages byte for byte,
# and the source package (dpkg-source -b) is lintian-clean too. The packages are removed again at the end (also when a
# check fails). Needs root for apt.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${MOKUREN_PACKAGE_JOBS:-$(nproc)}  # parallel=N of the package builds
log=$(mktemp)
DEB_BUILD_OPTIONS="parallel=$jobs" scripts/package.sh | tee "$log"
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

echo "== DEB_BUILD_OPTIONS"
grep -q "ninja -j$jobs " "$log" || fail "parallel=$jobs did not reach ninja"
rm -f "$log"
# noopt: the configured compile commands have dpkg-buildflags' -O0 and not the release -O3.
noopt=$work/noopt
mkdir "$noopt"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$noopt"
(cd "$noopt" && DEB_BUILD_OPTIONS=noopt debian/rules override_dh_auto_configure >/dev/null)
commands=$noopt/obj-x86_64-linux-gnu/compile_commands.json
grep -q -- ' -O0 ' "$commands" || fail "noopt: no -O0 in the compile commands"
! grep -qE -- ' -O[1-3s] ' "$commands" || fail "noopt: an optimisation level beside -O0"
rm -rf "$noopt"

echo "== reproducible: a second build in another folder, umask, time zone and locale"
again=build/deb-again
(umask 002 && TZ=Asia/Tokyo LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="parallel=$jobs" \
  scripts/package.sh "$again" >/dev/null)
for deb in build/deb/*.deb; do
  other=$again/${deb##*/}
  [[ -e $other ]] || fail "the second build made no ${deb##*/}"
  if ! cmp -s "$deb" "$other"; then
    mkdir -p "$work/first" "$work/second"
    dpkg-deb -R "$deb" "$work/first" && dpkg-deb -R "$other" "$work/second"
    diff -r "$work/first" "$work/second" | head -20 >&2 || true
    fail "${deb##*/} differs between two builds of one source"
  fi
done
rm -rf "$again"

echo "== source package (dpkg-source -b) and lintian"
source=$work/source
mkdir -p "$source/mokuren-$version"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [[ -e $f || -L $f ]] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$source/mokuren-$version"
(cd "$source" && dpkg-source -b "mokuren-$version" >/dev/null)
lintian --fail-on error,warning "$source/mokuren_$version.dsc" 2> >(grep -v 'root privileges' >&2)
rm -rf "$source"

echo "== lintian"
# No error and no warning is accepted; lintian refuses nothing for root, it only says so.
lintian --fail-on error,warning build/deb/*.changes 2> >(grep -v 'root privileges' >&2)

echo "== contents"
# Files and links, without folders, of every package, against the list the README promises.
expected=$work/expected
actual=$work/actual
cat >"$expected" <<'EOF'
mokuren ./usr/bin/mokuren
mokuren ./usr/bin/mokuren-file-action
mokuren ./usr/bin/mokuren-help
mokuren ./usr/bin/mokuren-viewer
mokuren ./usr/bin/unlha
mokuren ./usr/share/applications/mokuren.desktop
mokuren ./usr/share/doc/mokuren/changelog.gz
mokuren ./usr/share/doc/mokuren/copyright
mokuren ./usr/share/doc/mokuren/examples/SAMPLE.LZH
mokuren ./usr/share/file-manager/actions/mokuren-compress.desktop
mokuren ./usr/share/file-manager/actions/mokuren-extract-here.desktop
mokuren ./usr/share/kio/servicemenus/mokuren-compress.desktop
mokuren ./usr/share/kio/servicemenus/mokuren-extract-here.desktop
mokuren ./usr/share/kservices5/ServiceMenus/mokuren-compress.desktop
mokuren ./usr/share/kservices5/ServiceMenus/mokuren-extract-here.desktop
mokuren ./usr/share/man/man1/mokuren-file-action.1.gz
mokuren ./usr/share/man/man1/mokuren-help.1.gz
mokuren ./usr/share/man/man1/mokuren-viewer.1.gz
mokuren ./usr/share/man/man1/mokuren.1.gz
mokuren ./usr/share/man/man1/unlha.1.gz
mokuren ./usr/share/metainfo/org.example.Mokuren.metainfo.xml
mokuren ./usr/share/mokuren/MKR9708.hlp
mokuren ./usr/share/nemo/actions/mokuren-compress.nemo_action
mokuren ./usr/share/nemo/actions/mokuren-extract-here.nemo_action
mokuren ./usr/share/pixmaps/mokuren.xpm
libunlha2 ./usr/lib/x86_64-linux-gnu/libunlha.so.2
libunlha2 ./usr/lib/x86_64-linux-gnu/libunlha.so.2.1.0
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
# One copy of the engine: the programs take it from the library, which they find without a
# run path.
lha/tests/library/programs_link_shared.sh /usr/bin/unlha /usr/bin/mokuren
for program in /usr/bin/unlha /usr/bin/mokuren; do
  ! readelf -d "$program" | grep -qE 'RPATH|RUNPATH' || fail "$program carries a run path"
  loaded=$(ldd "$program" | awk '$1 == "libunlha.so.2" { print $3 }')
  [[ -n $loaded && $(realpath "$loaded") == /usr/lib/x86_64-linux-gnu/libunlha.so.2.1.0 ]] ||
    fail "$program does not load the installed libunlha.so.2 (${loaded:-none})"
done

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
unlha --help | grep -q '^usage: unlha ' || fail "unlha --help"
[[ $(unlha --version) == "unlha (Mokuren) $version"* ]] || fail "unlha --version"
# The sample's times are the changelog's date (SOURCE_DATE_EPOCH), in UTC.
epoch=$(dpkg-parsechangelog -S Timestamp)
TZ=UTC unlha l "$sample" | grep -q "  README.TXT .* $(TZ=UTC date -d "@$epoch" '+%y-%m-%d %H:%M:%S')  " ||
  fail "the sample archive's times are not SOURCE_DATE_EPOCH"

echo "== the installed Python module"
/usr/bin/python3 -m unlha -t "$sample" >/dev/null || fail "python3 -m unlha -t: result $?"
/usr/bin/python3 -c 'import sys, unlha; n = unlha.LhaFile(sys.argv[1]).namelist(); assert "docs/history.txt" in n, n' "$sample" ||
  fail "the installed module does not list the sample"

echo "== a C and a C++ program against the installed library (pkg-config unlha)"
lha/tests/library/build_and_run.sh "$sample" samples/files "$work/library"

echo "== desktop entry, AppStream, MIME association, man pages"
desktop-file-validate /usr/share/applications/mokuren.desktop
grep -q '^Keywords\[ja\]=.*書庫' /usr/share/applications/mokuren.desktop ||
  fail "the desktop entry has no Japanese keywords"
# --no-net: the screenshot's web address is checked for its form, not fetched.
appstreamcli validate --no-net /usr/share/metainfo/org.example.Mokuren.metainfo.xml
metainfo=/usr/share/metainfo/org.example.Mokuren.metainfo.xml
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "AppStream: project_license"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "AppStream: metadata_license"
for p in "${packages[@]}"; do
  grep -q '^License: Expat' "/usr/share/doc/$p/copyright" || fail "$p: copyright names no MIT licence"
done
# A private, empty user configuration, so only what the package installed decides.
default=$(XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
  xdg-mime query default application/x-lzh-compressed)
[[ $default == mokuren.desktop ]] || fail "xdg-mime: the default for .lzh is '$default'"
for page in unlha mokuren mokuren-viewer mokuren-file-action; do
  man -w "$page" >/dev/null || fail "man $page: not found"
done
man unlha 2>/dev/null | grep -q 'EXIT STATUS' || fail "man unlha does not render"

echo "== file manager actions"
# None of them is a desktop entry of a type desktop-file-validate knows (Dolphin's Service,
# FileManager-Actions' Action, Nemo's own group): each is checked for the keys its file manager
# needs, and its Exec is run as that file manager expands it, with the installed programs only.
PATH=/usr/bin:/bin data/filemanager/check_actions.sh --run "$sample" samples/files \
  --dolphin /usr/share/kio/servicemenus/mokuren-*.desktop \
  /usr/share/kservices5/ServiceMenus/mokuren-*.desktop \
  --nemo /usr/share/nemo/actions/mokuren-*.nemo_action \
  --fma /usr/share/file-manager/actions/mokuren-*.desktop
# KIO shows a service menu found in both of its folders once only if both have its file name.
for menu in mokuren-extract-here.desktop mokuren-compress.desktop; do
  cmp -s "/usr/share/kio/servicemenus/$menu" "/usr/share/kservices5/ServiceMenus/$menu" ||
    fail "$menu differs between the two service menu folders"
done

echo "== remove"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq "${packages[@]}" >/dev/null
[[ ! -e /usr/bin/unlha ]] || fail "/usr/bin/unlha is still there after removing the package"
echo "check_package: all checks passed for ${debs[*]##*/}"
