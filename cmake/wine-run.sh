#!/bin/bash
# Runs MinGW programs under Wine, quietly, in the prefix WINEPREFIX names:
#   wine-run.sh PROGRAM.exe [ARG...]   runs one program (the emulator of the Windows test trees)
#   wine-run.sh --start                makes and boots the prefix and starts the server that a whole
#                                      test run shares (the tests' first fixture)
#   wine-run.sh --stop                 stops that server once the run is over (the last fixture)
# Each build tree calls this through its own <build>/wine-run.sh, which sets WINEPREFIX to a prefix
# inside that tree (and WINEARCH=win32 for a 32-bit one): checkouts, configurations and the people
# testing them never share a prefix or a server.
#
# One server a prefix, started before the prefix is booted: a server that a program's start makes
# on its own is told by Debian's wineserver wrapper to exit as soon as its last program ends, and
# Wine's server, once it has begun to shut down, still takes a new program's connection and exits
# under it a few seconds later ("wine client error ... Connection reset by peer"). So a program
# starts only once the server it will use is running for longer than it needs: for 60 s after its
# last program here, and for the whole test run under --start, until --stop.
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
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; run programs through <build>/wine-run.sh, which sets" \
       "the build tree's own prefix" >&2
  exit 125
fi
case $WINEPREFIX in /*) ;; *) WINEPREFIX=$PWD/$WINEPREFIX ;; esac
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
server=/usr/lib/wine/wineserver

# The machine field of the PE header: 0x014c for i386, 0x8664 for x86-64.
pe_machine() {
  local offset
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$offset" ] || return 1
  od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

# The loader for a program (its PE header says which), or for the prefix itself.
case ${1:-} in
  --start | --stop)
    if [ "${WINEARCH:-}" = win32 ]; then loader=/usr/lib/wine/wine; else loader=/usr/lib/wine/wine64; fi
    ;;
  *)
    program=${1:?usage: wine-run.sh PROGRAM [ARG...] | --start | --stop}
    if [ "$(pe_machine "$program")" = 014c ]; then
      loader=/usr/lib/wine/wine
      export WINEARCH=win32
    else
      loader=/usr/lib/wine/wine64
    fi
    ;;
esac
if [ ! -x "$loader" ] || [ ! -x "$server" ]; then
  echo "wine-run.sh: $loader or $server is missing; install Wine (make deps)" >&2
  exit 125
fi

# Every step that starts or stops the server, or boots the prefix, holds the prefix's lock, so no
# program starts half-way through one. Wine's own processes (the server, and the services the boot
# starts) outlive this script: they inherit neither the lock (fd 9), which they would hold for as
# long as they live, nor the caller's output, whose reader would wait for them to end.
lock() {
  mkdir -p "$WINEPREFIX" && exec 9>"$WINEPREFIX.lock" && flock 9
}
unlock() {
  exec 9>&-
}

# ready PERSISTENCE: a server running for this prefix, the prefix made and its session booted. A
# server started here runs for PERSISTENCE (wineserver's -p: seconds, or empty for ever); the
# prefix is then booted under it before any program starts, so the boot is never the side effect
# of a test's start and never races with one.
ready() {
  local status
  "$server" -p"$1" 9>&- </dev/null >/dev/null 2>&1
  status=$?
  case $status in
    0) ;;    # started
    2) [ -f "$WINEPREFIX/.menuplugins-ready" ] && return 0 ;;    # already running
    *) echo "wine-run.sh: wineserver -p$1 failed (status $status)" >&2; return 1 ;;
  esac
  "$loader" wineboot.exe -i 9>&- </dev/null >/dev/null 2>&1 || return 1
  [ -f "$WINEPREFIX/.menuplugins-ready" ] && return 0
  # A new prefix: no debugger for a program that crashes. It ends at once with the exception's
  # code, as on a machine without a debugger, where Wine would start winedbg and keep the program
  # alive until the debugger had attached and written its backtrace (on a busy machine, longer
  # than menuhost validate's time budget for a crash, so that a crash is reported as a hang).
  "$loader" reg.exe add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f 9>&- </dev/null >/dev/null 2>&1 || return 1
  touch "$WINEPREFIX/.menuplugins-ready"
}

# stop: ends the prefix's server and every process of it, and waits until it has gone.
stop() {
  "$server" -k 9>&- </dev/null >/dev/null 2>&1
  "$server" -w 9>&- </dev/null >/dev/null 2>&1
  return 0
}

case $1 in
  --start)
    # Whatever server was left (one the test discovery started, or one an interrupted run left
    # behind) makes way for the run's own, which lasts until --stop.
    lock || exit 1
    stop
    ready "" || { echo "wine-run.sh: could not boot the prefix $WINEPREFIX" >&2; exit 1; }
    echo "wine-run.sh: prefix $WINEPREFIX booted; its server runs until the tests end"
    exit 0
    ;;
  --stop)
    lock || exit 1
    stop
    echo "wine-run.sh: the server of $WINEPREFIX has stopped"
    exit 0
    ;;
esac

if [ "${WINE_RUN_LIVE:-0}" = 1 ]; then
  lock || exit 125
  ready 60 </dev/null || echo "wine-run.sh: could not boot the prefix $WINEPREFIX" >&2
  unlock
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
  lock || exit 125
  ready 60 </dev/null || echo "wine-run.sh: could not boot the prefix $WINEPREFIX" >&2
  unlock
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
