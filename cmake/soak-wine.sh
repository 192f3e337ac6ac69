#!/usr/bin/env bash
# The Windows test suites run again and again, each run from a new Wine prefix, to show that they
# pass every time and not only on a quiet machine (make soak-windows; not part of make test):
#   cmake/soak-wine.sh [--runs N] [--busy] PRESET...
# Each preset is configured and built once; then, N times (default 10): its tree's Wine server
# stopped, its prefix removed, and `ctest --preset PRESET -j JOBS` run. --busy keeps the machine
# busy for as long as the runs last: the sanitizers configuration rebuilt from scratch, over and
# over, in a scratch folder, with JOBS jobs.
# Prints a line a run (tests run, failed, relaunches of programs Wine did not start, time) and a
# summary; each run's output is kept in build/soak/. Exits 1 when any run failed.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
runs=10
busy=""
presets=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=${2:?--runs takes a number}; shift 2 ;;
    --busy) busy=1; shift ;;
    -*) echo "soak-wine: unknown option $1" >&2; exit 2 ;;
    *) presets+=("$1"); shift ;;
  esac
done
if [ ${#presets[@]} -eq 0 ]; then
  echo "usage: cmake/soak-wine.sh [--runs N] [--busy] PRESET..." >&2
  exit 2
fi
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
logs=$here/build/soak
mkdir -p "$logs"

for preset in "${presets[@]}"; do
  echo "== soak: configure and build $preset"
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } \
    > "$logs/$preset-build.log" 2>&1; then
    cat "$logs/$preset-build.log"
    exit 1
  fi
done

busy_pid=""
stop_busy() {
  if [ -n "$busy_pid" ]; then
    kill -- "-$busy_pid" 2>/dev/null
    wait "$busy_pid" 2>/dev/null
    busy_pid=""
  fi
}
trap stop_busy EXIT
if [ -n "$busy" ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/soak-busy.XXXXXX")
  echo "== soak: keeping the machine busy: the sanitizers configuration rebuilt from scratch in $scratch, -j $jobs, over and over"
  # A process group of its own, so that stopping it stops the compilers too.
  setsid bash -c '
    while :; do
      rm -rf "$1/tree"
      cmake -S "$2" -B "$1/tree" -DCMAKE_BUILD_TYPE=Debug -DMENU_SANITIZE=ON >/dev/null 2>&1
      cmake --build "$1/tree" -j "$3" >/dev/null 2>&1
      echo "$(date +%T) rebuilt" >> "$1/rebuilds"
    done' busy "$scratch" "$here" "$jobs" &
  busy_pid=$!
fi

summary=""
failed_runs=0
for preset in "${presets[@]}"; do
  tree=$here/build/$preset
  for run in $(seq 1 "$runs"); do
    log=$logs/$preset-$run.log
    "$tree/wine-run.sh" --stop > /dev/null 2>&1
    rm -rf "$tree/wine-prefix" "$tree/wine-prefix.lock"
    start=$(date +%s)
    ctest --preset "$preset" -j "$jobs" > "$log" 2>&1
    status=$?
    secs=$(( $(date +%s) - start ))
    total=$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log")
    failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of.*/\1/p' "$log")
    relaunched=$(grep -c "wine-run.sh: Wine did not start" "$log")
    if [ "$status" -ne 0 ]; then
      failed_runs=$((failed_runs + 1))
      grep -E '^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Not Run|Exception)' "$log" | sed 's/^/    /'
    fi
    line=$(printf '%-13s run %2d of %d: %s tests, %s failed, %s relaunch(es), %4d s, ctest status %d' \
      "$preset" "$run" "$runs" "${total:-?}" "${failed:-?}" "$relaunched" "$secs" "$status")
    echo "$line"
    summary+="$line"$'\n'
  done
done
stop_busy
if [ -n "$busy" ]; then
  echo "== soak: the busy build finished $(wc -l < "$scratch/rebuilds" 2>/dev/null || echo 0) full rebuild(s) meanwhile"
  rm -rf "$scratch"
fi
echo "== soak summary (logs in $logs)"
printf '%s' "$summary"
if [ "$failed_runs" -gt 0 ]; then
  echo "== soak: $failed_runs run(s) failed"
  exit 1
fi
echo "== soak: every run passed"
