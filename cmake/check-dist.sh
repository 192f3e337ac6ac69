#!/usr/bin/env bash
# The packages as people get them:
# - reproducible: make dist in two clones of this commit, in different folders, gives
#   byte-identical archives;
# - working: each archive, unpacked into an empty folder, runs its own menuhost on its own sample
#   game with the bundled tour, exit status 0 and a clean contract check (the Windows one under
#   32-bit Wine where this machine runs 32-bit programs);
# - the SDK, unpacked into an empty folder outside the checkout, builds its example from the SDK
#   alone, as its guide says, for Linux and for the game (a 32-bit DLL whose exports and imports
#   pass the DLL check), and the SDK's own menuhost runs the example's script and validates both
#   libraries at the highest strictness, every check passing (the DLL with menuhost.exe under
#   32-bit Wine where this machine runs 32-bit programs; elsewhere it is built and checked only).
#   cmake/check-dist.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/menu-dist-check.XXXXXX")
# The Windows package runs in a Wine prefix of its own, whose server stops before it is removed.
export WINEPREFIX=$work/wine-prefix WINEARCH=win32
trap '[ -d "$WINEPREFIX" ] && "$here/cmake/wine-run.sh" --stop >/dev/null 2>&1; rm -rf "$work"' EXIT
commit=$(git -C "$here" rev-parse HEAD)
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
  echo "check-dist: note: uncommitted changes are not in the packages checked (commit $commit)"
fi

for clone in first second/deeper; do
  echo "== check-dist: make dist in a clone of $commit at $work/$clone"
  git clone -q --no-hardlinks "$here" "$work/$clone"
  git -C "$work/$clone" checkout -q "$commit"
  (cd "$work/$clone" && cmake/dist.sh dist)
done

status=0
for archive in "$work"/first/dist/*; do
  name=$(basename "$archive")
  if cmp -s "$archive" "$work/second/deeper/dist/$name"; then
    echo "check-dist: $name: identical in both clones"
  else
    echo "check-dist: $name differs between the two clones: not reproducible" >&2
    status=1
  fi
done

# smoke NAME COMMAND...: runs the unpacked package's tour in its own folder.
smoke() {
  local name=$1 log
  shift
  log=$(mktemp)
  if "$@" --quiet tours/main.tour > "$log" 2>&1 && grep -q "contract check: clean" "$log"; then
    echo "check-dist: $name: the packaged menuhost ran the tour clean"
  else
    cat "$log"
    echo "check-dist: $name: the packaged tour FAILED" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

zip=$(ls "$work"/first/dist/*-win32.zip)
mkdir "$work/win"
(cd "$work/win" && unzip -q "$zip")
for f in portico.dll sortie.dll menuhost.exe README.txt SHA256SUMS sample-game/menuhost.ini tours/main.tour; do
  [ -e "$work/win"/*/"$f" ] || { echo "check-dist: $(basename "$zip") lacks $f" >&2; status=1; }
done
(cd "$work/win"/*/ && sha256sum --quiet -c SHA256SUMS) || status=1
if "$here/cmake/runs-32bit.sh"; then
  (cd "$work/win"/*/ && smoke "$(basename "$zip")" "$here/cmake/wine-run.sh" ./menuhost.exe) || status=1
else
  echo "check-dist: $(basename "$zip"): not run; this machine runs no 32-bit programs"
fi

tarball=$(ls "$work"/first/dist/*-linux-x86_64.tar.gz)
mkdir "$work/linux"
tar -xzf "$tarball" -C "$work/linux"
(cd "$work/linux"/*/ && sha256sum --quiet -c SHA256SUMS) || status=1
(cd "$work/linux"/*/ && smoke "$(basename "$tarball")" ./menuhost) || status=1

# sdk_step WHAT COMMAND...: one step of the SDK's guide, run in the example's folder; its output
# is shown when it fails.
sdk_step() {
  local what=$1 log
  shift
  log=$(mktemp)
  if "$@" > "$log" 2>&1; then
    echo "check-dist: $sdk_name: $what"
    rm -f "$log"
    return 0
  fi
  cat "$log"
  echo "check-dist: $sdk_name: FAILED to $what" >&2
  rm -f "$log"
  return 1
}

# sdk_example: the guide's steps for the example, from the SDK alone.
sdk_example() {
  local host=../../menuhost common=(-DCMAKE_BUILD_TYPE=Release -DMENU_WERROR=ON)
  sdk_step "configure and build the example for Linux" \
    bash -c 'cmake -S . -B build "$@" && cmake --build build -j 2' - "${common[@]}" || return 1
  sdk_step "run the example's script in menuhost" \
    "$host"/linux-x86_64/menuhost --quiet --copy-of game --plugin hangar=build/hangar.so visit.tour || return 1
  sdk_step "validate hangar.so at strictness 10, every check passing" \
    "$host"/linux-x86_64/menuhost validate --strictness 10 --data game build/hangar.so || return 1
  sdk_step "run the example's tests (ctest)" ctest --test-dir build --output-on-failure || return 1
  sdk_step "configure and build the example for the game (i686, win32 threads)" \
    bash -c 'cmake -S . -B build-win32 "$@" && cmake --build build-win32 -j 2' - "${common[@]}" \
    -DCMAKE_TOOLCHAIN_FILE=../../cmake/mingw-i686-win32.cmake || return 1
  sdk_step "check hangar.dll's exports (InitMenuCode, ExitMenuCode) and imports (system only)" \
    ../../cmake/check-exports.sh build-win32 hangar || return 1
  if "$here/cmake/runs-32bit.sh"; then
    sdk_step "validate hangar.dll at strictness 10 with menuhost.exe under 32-bit Wine" \
      ../../cmake/wine-run.sh "$host"/win32/menuhost.exe validate --strictness 10 --data game \
      build-win32/hangar.dll || return 1
  else
    echo "check-dist: $sdk_name: hangar.dll not validated; this machine runs no 32-bit programs"
  fi
  # A copy of the example outside the SDK finds the package through CMAKE_PREFIX_PATH.
  cp -R . "$sdk_work/elsewhere"
  rm -rf "$sdk_work/elsewhere/build" "$sdk_work/elsewhere/build-win32"
  sdk_step "build a copy of the example outside the SDK (CMAKE_PREFIX_PATH)" \
    bash -c 'cmake -S "$1" -B "$1/build" -DCMAKE_PREFIX_PATH="$2" -DMENU_WERROR=ON &&
             cmake --build "$1/build" -j 2' - "$sdk_work/elsewhere" "$sdk_root" || return 1
  # Nothing of this checkout or of the clones the SDK was made in took part in the builds.
  local leaks
  leaks=$(grep -rIlF -e "$here" -e "$work/first" -e "$work/second" build build-win32 \
    "$sdk_work/elsewhere/build" || true)
  if [ -n "$leaks" ]; then
    echo "check-dist: $sdk_name: the example's build refers to the checkout or a clone:" $leaks >&2
    return 1
  fi
  echo "check-dist: $sdk_name: built from the SDK alone (no path of a checkout in either build)"
}

sdkzip=$(ls "$work"/first/dist/menu-plugin-sdk-*.zip)
sdk_name=$(basename "$sdkzip")
sdk_work=$(mktemp -d "${TMPDIR:-/tmp}/menu-sdk-check.XXXXXX")
trap 'rm -rf "$work" "$sdk_work"' EXIT
(cd "$sdk_work" && unzip -q "$sdkzip")
sdk_root=$(echo "$sdk_work"/*/)
(cd "$sdk_root" && sha256sum --quiet -c SHA256SUMS) || status=1
for f in README.md cmake/MenuPluginSdkConfig.cmake cmake/MenuPluginSdkConfigVersion.cmake \
         cmake/mingw-i686-win32.cmake cmake/check-exports.sh src/framework/contract.h \
         examples/hangar/CMakeLists.txt menuhost/linux-x86_64/menuhost menuhost/win32/menuhost.exe; do
  [ -e "$sdk_root/$f" ] || { echo "check-dist: $sdk_name lacks $f" >&2; status=1; }
done
(cd "$sdk_root/examples/hangar" && sdk_example) || status=1
exit $status
