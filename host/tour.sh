#!/usr/bin/env bash
# The bundled tour: runs menuhost with host/tours/main.tour on a scratch copy of sample-game/ in
# the system's temp folder, keeps the copy, and tells where it is, what the tour changed in it and
# where the pictures of the screens it visited are. Nothing is written into the checkout.
#   host/tour.sh BUILD_DIR     (make run builds menuhost and the plug-ins first)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/run}
case $build in /*) ;; *) build=$here/$build ;; esac
menuhost=$build/host/menuhost
if [ ! -x "$menuhost" ]; then
  echo "tour: $menuhost is not built; run: cmake --build $build --target menuhost portico sortie" >&2
  exit 2
fi
log=$(mktemp)
before=$(mktemp)
after=$(mktemp)
trap 'rm -f "$log" "$before" "$after"' EXIT
"$menuhost" --keep --journal summary --copy-of "$here/sample-game" --plugins "$build" \
  "$here/host/tours/main.tour" | tee "$log"
status=${PIPESTATUS[0]}
copy=$(sed -n 's/^menuhost: kept the scratch folder //p' "$log" | tail -n 1)
if [ -n "$copy" ]; then
  echo
  echo "tour: the scratch folder is $copy (kept; remove it when done)"
  echo "tour: what the tour changed there (sample-game/ itself is untouched):"
  (cd "$here/sample-game" && find . -type f | sort) > "$before"
  (cd "$copy" && find . -type f | sort) > "$after"
  comm -13 "$before" "$after" | sed 's/^\.\//  added    /'
  comm -23 "$before" "$after" | sed 's/^\.\//  removed  /'
  while read -r f; do
    if ! cmp -s "$here/sample-game/$f" "$copy/$f"; then echo "  changed  ${f#./}"; fi
  done < <(comm -12 "$before" "$after")
  if [ -d "$copy/pictures" ]; then
    echo "tour: pictures of the screens it visited (open them in a browser):"
    find "$copy/pictures" -type f | sort | sed 's/^/  /'
  fi
fi
if [ "$status" -eq 0 ]; then echo "tour: contract check clean, every expectation met"; else echo "tour: FAILED (menuhost exit status $status)"; fi
exit "$status"
