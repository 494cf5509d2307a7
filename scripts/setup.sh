#!/usr/bin/env bash
# Installs what Mokuren needs to build, run and test on Debian 12, then configures and builds.
# Usage: scripts/setup.sh [preset...]   (default preset: dev)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  fonts-ipafont-gothic qt6-translations-l10n xvfb xauth xclip imagemagick x11-utils openbox xdotool
  jlha-utils lhasa libarchive-tools 7zip hyperfine time libdeflate-tools zstd
  default-jdk-headless libjlha-java
  clang libclang-rt-14-dev clang-format shellcheck
  debhelper dpkg-dev lintian appstream desktop-file-utils xdg-utils man-db
  python3-dev python3-pytest dh-python
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update
    apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

presets=("$@")
((${#presets[@]})) || presets=(dev)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
