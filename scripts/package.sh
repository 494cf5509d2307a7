#!/usr/bin/env bash
# Builds the Debian packages from the working tree into build/deb/ (dpkg-buildpackage, binary
# only, unsigned). The version is debian/changelog's, which must be the project's version.
# Usage: scripts/package.sh [OUT]   (needs the build packages of scripts/setup.sh and debhelper)
# OUT, by default build/deb, also holds the copy of the tree that is built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-$root/build/deb}")

version=$(dpkg-parsechangelog -S Version)
project=$(sed -n 's/^project(Mokuren VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [[ $version != "$project" ]]; then
  echo "debian/changelog is at $version but the project is at $project: add a changelog entry" >&2
  exit 1
fi

# dpkg-buildpackage writes its results beside the source folder, so build a copy of the tree
# (the files git knows or would add, without build folders) inside build/deb/.
rm -rf "$out"
src=$out/src/mokuren-$version
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [[ -e $f || -L $f ]] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$src"

# Every core, unless DEB_BUILD_OPTIONS names its own parallel=N (or noopt and the like).
options=${DEB_BUILD_OPTIONS:-}
[[ " $options " == *" parallel="* ]] || options="parallel=$(nproc) $options"
(cd "$src" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -b -us -uc)
mv "$out"/src/*.deb "$out"/src/*.buildinfo "$out"/src/*.changes "$out"/
find "$out/src" -maxdepth 1 -name '*.ddeb' -exec mv {} "$out"/ \;
rm -rf "$out/src"
echo "Packages in $out:"
ls -1 "$out"/*.deb
