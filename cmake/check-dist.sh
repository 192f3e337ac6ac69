#!/usr/bin/env bash
# The packages as people get them:
# - reproducible: make dist in two clones of this commit, in different folders, gives
#   byte-identical archives;
# - working: each archive, unpacked into an empty folder, runs its own menuhost on its own sample
#   game with the bundled tour, exit status 0 and a clean contract check (the Windows one under
#   32-bit Wine where this machine runs 32-bit programs).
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
exit $status
