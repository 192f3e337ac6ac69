#!/bin/bash
# Runs a MinGW program under Wine, quietly, with a prefix of our own per architecture:
#   wine-run.sh PROGRAM.exe [ARG...]
# The program's PE header says which loader runs it: i386 programs run under 32-bit Wine in a win32
# prefix, x86-64 programs under Wine's 64-bit loader.
#
# The first call creates the prefix and leaves a wine server running for a minute after its last
# client, with its output detached: later starts are then fast, and no helper process of Wine holds
# the test runner's output pipes open.
#
# Wine can fail to start a program, and can even exit 0 without running it. A run counts only when
# the program printed something of its own (every program we run under Wine does: GoogleTest always
# reports, menuhost always ends with its contract check). A run without any output of the program's
# is a launch failure: it is tried again, at most twice, saying so; a program that ran and failed is
# never run again. When every try fails to launch, the exit status is 125.
#
# With WINE_RUN_LIVE=1 the program runs once, its output passed on as it comes (a server whose
# address a test reads while it runs): no launch is tried again, since nothing can be told of a
# launch before the program speaks.
set -u
program=${1:?usage: wine-run.sh PROGRAM [ARG...]}

# The machine field of the PE header: 0x014c for i386, 0x8664 for x86-64.
pe_machine() {
  local offset
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$offset" ] || return 1
  od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

case $(pe_machine "$program") in
  014c)
    loader=/usr/lib/wine/wine
    : "${WINEPREFIX:=${TMPDIR:-/tmp}/menuplugins-wineprefix-win32}"
    export WINEARCH=win32
    ;;
  *)
    loader=/usr/lib/wine/wine64
    : "${WINEPREFIX:=${TMPDIR:-/tmp}/menuplugins-wineprefix}"
    ;;
esac
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -x "$loader" ]; then
  echo "wine-run.sh: $loader is missing; install Wine (make deps)" >&2
  exit 125
fi

start_server() {
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.menuplugins-ready" ]; then
      mkdir -p "$WINEPREFIX"
      "$loader" wineboot.exe -i 9>&- && touch "$WINEPREFIX/.menuplugins-ready"
    fi
    # Wine's own processes must not inherit the lock, or they would hold it for as long as they
    # live. Only a newly started server needs its session booted; booting it again while programs
    # run under it is not harmless.
    if /usr/lib/wine/wineserver -p60 9>&-; then
      "$loader" wineboot.exe 9>&-
    fi
  ) 9>"$WINEPREFIX.lock" </dev/null >/dev/null 2>&1
}

if [ "${WINE_RUN_LIVE:-0}" = 1 ]; then
  start_server
  exec "$loader" "$@"
fi

out=$(mktemp "${TMPDIR:-/tmp}/wine-run.out.XXXXXX") || exit 125
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.err.XXXXXX") || exit 125
trap 'rm -f "$out" "$err"' EXIT

# Lines Wine itself prints when it cannot start a program are not the program's output.
wine_says='^(wine|err|fixme|warn|trace)[:.]|^Application could not be started|^ShellExecuteEx failed|^[[:space:]]*$'
own_output() {
  grep -qvE "$wine_says" "$out" "$err"
}

tries=3
for try in $(seq 1 $tries); do
  start_server
  "$loader" "$@" >"$out" 2>"$err"
  status=$?
  if own_output; then
    cat "$out"
    cat "$err" >&2
    exit $status
  fi
  if [ "$try" -lt "$tries" ]; then
    echo "wine-run.sh: Wine did not start $(basename "$program") (status $status, no output); launching it again ($((try + 1)) of $tries)" >&2
  fi
done
cat "$out" "$err" >&2
echo "wine-run.sh: Wine did not start $(basename "$program") in $tries tries (last status $status): a launch failure, not a test result" >&2
exit 125
