#!/usr/bin/env bash
# Installs what building, testing and running Orbalix needs on Debian 12 (as root).
set -euo pipefail
packages=(
  cmake ninja-build g++ make pkg-config python3 python3-mpmath python3-gmpy2
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev libexpat1-dev
  mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
  proj-bin libjpeg-turbo-progs xplanet-images imagemagick locales
  python3-psd-tools libimage-exiftool-perl pngcheck libtiff-tools clang libclang-rt-14-dev libboost-dev
  assimp-utils admesh tidy chromium xvfb xauth colord-data
)
# One query for all of them: the second run of a script that calls this
# one spends a fraction of a second here, not one for each package.
declare -A installed
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The dialog's number tests also run under a locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
