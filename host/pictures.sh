#!/usr/bin/env bash
# The README's pictures of the sample game's screens: the bundled tour draws each screen it visits
# (its picture steps) on a scratch copy, and Debian's headless chromium turns each SVG into a PNG
# of the display's size.
#   host/pictures.sh BUILD_DIR OUT_DIR     (make pictures builds menuhost and the plug-ins first)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: pictures.sh BUILD_DIR OUT_DIR}
out=${2:?usage: pictures.sh BUILD_DIR OUT_DIR}
case $build in /*) ;; *) build=$here/$build ;; esac
case $out in /*) ;; *) out=$here/$out ;; esac
browser=/usr/bin/chromium
if [ ! -x "$browser" ]; then
  echo "pictures: $browser is missing; install Debian's chromium (make deps, as root)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/host/menuhost" --quiet --keep --copy-of "$here/sample-game" --scratch "$work" \
  --plugins "$build" "$here/host/tours/main.tour" > "$work/tour.log" ||
  { cat "$work/tour.log"; echo "pictures: the tour failed" >&2; exit 1; }
mkdir -p "$out"
made=0
while read -r svg; do
  name=$(basename "$svg" .svg)
  # A profile of its own each time: nothing of the machine's browser profile comes in.
  "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --force-device-scale-factor=1 --user-data-dir="$work/profile" --window-size=640,480 \
    --screenshot="$out/$name.png" "file://$svg" > "$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; echo "pictures: chromium could not draw $svg" >&2; exit 1; }
  echo "pictures: $out/$name.png"
  made=$((made + 1))
done < <(grep -ho 'picture: .*\.svg' "$work/tour.log" | sed 's/^picture: //' | sort -u)
[ "$made" -gt 0 ] || { echo "pictures: the tour drew no picture" >&2; exit 1; }
