#!/usr/bin/env bash
# make dist: builds the packages people install, from this checkout, into dist/:
#   menu-plugins-<version>-win32.zip         portico.dll, sortie.dll, menuhost.exe (i686), the
#                                            sample game, the bundled tour, README.txt, SHA256SUMS
#   menu-plugins-<version>-linux-x86_64.tar.gz  the shared objects, menuhost, the sample game, the tour
#   menu-plugin-sdk-<version>.zip            the kit for writing a plug-in: the contract, framework,
#                                            core and platform sources, the CMake package, the
#                                            MinGW toolchain files, the DLL check, the example
#                                            screen, the guide, and menuhost for Linux and
#                                            Windows, each with the two plug-ins and the sample
#                                            game beside it, and the schema of menuhost validate's
#                                            JSON report
# The archives are reproducible: the same commit gives the same bytes in any folder (fixed times
# and owners, sorted entries, no build paths or link times in the binaries).
#   cmake/dist.sh [OUT_DIR]        (default: dist)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
out=${1:-dist}
case $out in /*) ;; *) out=$here/$out ;; esac
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

version=$(sed -n 's/^project(menuplugins VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "dist: no project version in CMakeLists.txt" >&2; exit 1; }
# Every file in the archives carries the time of the commit (or 2000-01-01 outside a git checkout).
epoch=$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 946684800)
export SOURCE_DATE_EPOCH=$epoch

# build PRESET TARGET...: configure and build one shipping tree, its logs shown only on failure.
build() {
  local preset=$1 log
  shift
  log=$(mktemp)
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs" --target "$@"; } \
    > "$log" 2>&1; then
    cat "$log"; rm -f "$log"; exit 1
  fi
  rm -f "$log"
}
echo "== dist: building the i686 Windows deliverables (win32 thread model, stripped)"
build windows-i686-ship portico sortie menuhost
cmake/check-exports.sh build/windows-i686-ship portico sortie
echo "== dist: building the Linux x86_64 release"
build linux-ship portico sortie menuhost

rm -rf "$out"
mkdir -p "$out"
stage=$(mktemp -d "${TMPDIR:-/tmp}/menu-dist.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# stage_common DIR: the game folder, the tour and the README every package has.
stage_common() {
  cp -R sample-game "$1/sample-game"
  mkdir -p "$1/tours"
  cp host/tours/main.tour "$1/tours/main.tour"
}

# normalise DIR: the same modes and times whatever the checkout's umask and clock.
normalise() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -type f \( -name '*.exe' -o -name menuhost -o -name '*.so' -o -name '*.dll' -o -name '*.sh' \) \
    -exec chmod 755 {} +
  find "$1" -exec touch -h -d "@$epoch" {} +
}

# sums DIR: SHA256SUMS of every file in DIR, sorted by name.
sums() {
  (cd "$1" && find . -type f ! -name SHA256SUMS | LC_ALL=C sort | sed 's|^\./||' |
    xargs -d '\n' sha256sum > SHA256SUMS)
}

win=menu-plugins-$version-win32
mkdir -p "$stage/$win"
cp build/windows-i686-ship/portico/portico.dll build/windows-i686-ship/sortie/sortie.dll \
  build/windows-i686-ship/host/menuhost.exe "$stage/$win/"
stage_common "$stage/$win"
sed "s/@VERSION@/$version/g" package/README-windows.txt | sed 's/$/\r/' > "$stage/$win/README.txt"
sums "$stage/$win"
normalise "$stage/$win"
(cd "$stage" && find "$win" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out/$win.zip")

lin=menu-plugins-$version-linux-x86_64
mkdir -p "$stage/$lin"
cp build/linux-ship/portico/portico.so build/linux-ship/sortie/sortie.so build/linux-ship/host/menuhost \
  "$stage/$lin/"
stage_common "$stage/$lin"
sed "s/@VERSION@/$version/g" package/README-linux.txt > "$stage/$lin/README.txt"
sums "$stage/$lin"
normalise "$stage/$lin"
(cd "$stage" && tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "$lin" | gzip -n -9 > "$out/$lin.tar.gz")

# The SDK. Its sources are those the plug-ins link, with the CMake files that build them; the
# example is copied as it is kept in this checkout (only files under version control where there
# is a git checkout, so that a build folder made inside it stays out).
sdk=menu-plugin-sdk-$version
mkdir -p "$stage/$sdk/cmake" "$stage/$sdk/src/generated" "$stage/$sdk/examples" \
  "$stage/$sdk/menuhost/linux-x86_64" "$stage/$sdk/menuhost/win32"
for part in platform core framework; do
  mkdir -p "$stage/$sdk/src/$part"
  cp "$part"/CMakeLists.txt "$part"/*.h "$part"/*.cpp "$stage/$sdk/src/$part/"
done
cp build/linux-ship/generated/menu_version.h "$stage/$sdk/src/generated/"
cp cmake/MenuPluginSdkConfig.cmake build/linux-ship/sdk/MenuPluginSdkConfigVersion.cmake \
  cmake/MenuPlugin.cmake cmake/MenuWarnings.cmake cmake/mingw-i686-win32.cmake cmake/mingw-i686.cmake \
  cmake/runs-32bit.cmake cmake/runs-32bit.sh cmake/wine-run.sh cmake/check-exports.sh "$stage/$sdk/cmake/"
if git -C "$here" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$here" ls-files -z examples/hangar | xargs -0 -r cp --parents -t "$stage/$sdk"
else
  cp -R examples/hangar "$stage/$sdk/examples/hangar"
fi
cp build/linux-ship/host/menuhost build/linux-ship/portico/portico.so build/linux-ship/sortie/sortie.so \
  "$stage/$sdk/menuhost/linux-x86_64/"
cp build/windows-i686-ship/host/menuhost.exe build/windows-i686-ship/portico/portico.dll \
  build/windows-i686-ship/sortie/sortie.dll "$stage/$sdk/menuhost/win32/"
cp -R sample-game "$stage/$sdk/menuhost/linux-x86_64/sample-game"
cp -R sample-game "$stage/$sdk/menuhost/win32/sample-game"
cp host/validate/report.schema.json "$stage/$sdk/menuhost/validate-report.schema.json"
sed "s/@VERSION@/$version/g" package/README-sdk.md > "$stage/$sdk/README.md"
sums "$stage/$sdk"
normalise "$stage/$sdk"
(cd "$stage" && find "$sdk" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out/$sdk.zip")

echo "== dist: made in ${out#$here/}/"
(cd "$out" && sha256sum "$win.zip" "$lin.tar.gz" "$sdk.zip")
