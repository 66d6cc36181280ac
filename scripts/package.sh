#!/usr/bin/env bash
# Builds the Debian package sondix_VERSION_amd64.deb with CPack's DEB generator from the plain
# preset's build (build/, configured and built here when needed) and prints its path as the
# last line. The Debian packages the build needs are installed first when any is missing
# (scripts/deps.sh). The package's dependencies come from dpkg-shlibdeps; the version is the
# project's in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh >&2
cmake --preset plain >&2
cmake --build --preset plain -j "$(nproc)" >&2
rm -f build/package/sondix_*.deb
(cd build && cpack -G DEB --config CPackConfig.cmake) >&2
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb="$PWD/build/package/sondix_${version}_amd64.deb"
[ -f "$deb" ] || { echo "package.sh: CPack made no $deb" >&2; exit 1; }
echo "$deb"
