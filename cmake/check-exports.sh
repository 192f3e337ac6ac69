#!/usr/bin/env bash
# Checks each named plug-in DLL of a Windows build as the game will load it:
# - it exports InitMenuCode and ExitMenuCode under exactly those names (no decoration), as the game
#   looks them up;
# - it imports from system libraries only: the game's folder holds no MinGW runtime DLL, so a
#   dependency on libstdc++, libgcc or libwinpthread would keep the plug-in from loading.
# - it imports no threads-runtime function and registers no TLS callback beyond the C runtime's;
# - it carries a version resource with the project's version.
# Each DLL's imports are listed, library by library. The version resource is checked against
# MENU_CHECK_VERSION, else the version of the project this script belongs to; where neither is
# known (a plug-in built from the SDK) it is not checked, and the output says so.
#   check-exports.sh BUILD_DIR PLUGIN...      (finds BUILD_DIR/PLUGIN/PLUGIN.dll, else any
#                                              PLUGIN.dll under BUILD_DIR)
set -euo pipefail
dir=${1:?usage: check-exports.sh BUILD_DIR PLUGIN...}
shift
objdump=i686-w64-mingw32-objdump
# Functions of a threads runtime, which a plug-in that creates no thread has no use for: linked in,
# they would start threads, take semaphores or install a handler in the game's process.
threads_functions='^(CreateThread|_beginthread|_beginthreadex|_endthreadex|CreateSemaphore[AW]?|ReleaseSemaphore|AddVectoredExceptionHandler|GetTickCount64)$'
# The MinGW C runtime's start-up registers two TLS callbacks of its own in every DLL; a threads
# runtime adds more.
crt_tls_callbacks=2
# Libraries every Windows installation has; anything else must not be needed.
system_dlls='^(kernel32|msvcrt|user32|advapi32|ntdll|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
# u32 FILE OFFSET / u16 FILE OFFSET: little-endian numbers read from a file.
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }

# tls_callbacks DLL: how many TLS callbacks an i386 PE file registers.
tls_callbacks() {
  local file=$1 pe sections optsize opt base tls_rva i sec va vsize raw rawsize dir cb_va cb n
  pe=$(u32 "$file" 60)
  sections=$(u16 "$file" $((pe + 6)))
  optsize=$(u16 "$file" $((pe + 20)))
  opt=$((pe + 24))
  base=$(u32 "$file" $((opt + 28)))
  tls_rva=$(u32 "$file" $((opt + 96 + 9 * 8)))
  [ "$tls_rva" -ne 0 ] || { echo 0; return; }
  # file_offset RVA: through the section table.
  file_offset() {
    for ((i = 0; i < sections; i++)); do
      sec=$((opt + optsize + 40 * i))
      vsize=$(u32 "$file" $((sec + 8))); va=$(u32 "$file" $((sec + 12)))
      rawsize=$(u32 "$file" $((sec + 16))); raw=$(u32 "$file" $((sec + 20)))
      [ "$rawsize" -gt "$vsize" ] && vsize=$rawsize
      if [ "$1" -ge "$va" ] && [ "$1" -lt $((va + vsize)) ]; then echo $((raw + $1 - va)); return; fi
    done
    echo -1
  }
  dir=$(file_offset "$tls_rva")
  cb_va=$(u32 "$file" $((dir + 12)))
  [ "$cb_va" -ne 0 ] || { echo 0; return; }
  cb=$(file_offset $((cb_va - base)))
  n=0
  while [ "$(u32 "$file" $((cb + 4 * n)))" -ne 0 ]; do n=$((n + 1)); done
  echo $n
}

project_file=$(dirname "$0")/../CMakeLists.txt
version=${MENU_CHECK_VERSION:-}
if [ -z "$version" ] && [ -f "$project_file" ]; then
  version=$(sed -n 's/^project(menuplugins VERSION \([0-9.]*\).*/\1/p' "$project_file")
fi

status=0
for plugin in "$@"; do
  dll=$dir/$plugin/$plugin.dll
  [ -f "$dll" ] || dll=$(find "$dir" -name "$plugin.dll" -print -quit)
  if [ -z "$dll" ]; then
    echo "$plugin.dll: not found under $dir" >&2; status=1; continue
  fi
  dump=$($objdump -p "$dll")
  names=$(awk '/Ordinal\/Name Pointer/{t=1;next} t && /^[ \t]*\[/{print $NF} t && /^[ \t]*$/{t=0}' <<<"$dump")
  for want in InitMenuCode ExitMenuCode; do
    if grep -qx "$want" <<<"$names"; then
      echo "$plugin.dll: exports $want"
    else
      echo "$plugin.dll: MISSING export $want (exports: $(echo $names))" >&2; status=1
    fi
  done
  # In the import tables, "DLL Name: X" opens each imported library and its functions follow as
  # "<vma> <hint> <name>" rows.
  imports=$(awk '/^The Import Tables/{t=1; next} /^The /{t=0}
                 t && /^[ \t]*DLL Name:/{lib=$3; print lib; next}
                 t && lib && /^[ \t]*[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_]/{print lib "\t" $3}' <<<"$dump")
  libs=$(awk -F'\t' 'NF==1' <<<"$imports" | sort -u)
  if [ -z "$libs" ]; then
    echo "$plugin.dll: no import table found" >&2; status=1
  fi
  for lib in $libs; do
    functions=$(awk -F'\t' -v lib="$lib" 'NF==2 && $1==lib {print $2}' <<<"$imports" | sort | tr '\n' ' ')
    if grep -qiE "$system_dlls" <<<"$lib"; then
      echo "$plugin.dll: imports $lib: ${functions:-(none listed)}"
    else
      echo "$plugin.dll: imports $lib, which is not a system library (the game's folder has no such DLL): ${functions}" >&2
      status=1
    fi
    threads=$(tr ' ' '\n' <<<"$functions" | grep -E "$threads_functions" | tr '\n' ' ' || true)
    if [ -n "$threads" ]; then
      echo "$plugin.dll: imports threads-runtime functions it has no use for: $threads" >&2
      status=1
    fi
  done
  # The version resource: its strings are UTF-16, each value following its key.
  resource=$(strings -el "$dll" | tr '\n' ' ')
  if [ -z "$version" ]; then
    echo "$plugin.dll: version resource not checked (no version to compare with)"
  elif [[ " $resource " == *" FileVersion $version "*" OriginalFilename $plugin.dll "*" ProductVersion $version "* ]]; then
    echo "$plugin.dll: version resource $version"
  else
    echo "$plugin.dll: no version resource with version $version and file name $plugin.dll" >&2
    status=1
  fi
  callbacks=$(tls_callbacks "$dll")
  if [ "$callbacks" -gt "$crt_tls_callbacks" ]; then
    echo "$plugin.dll: registers $callbacks TLS callbacks; the C runtime's own are $crt_tls_callbacks, so a threads runtime is linked in" >&2
    status=1
  else
    echo "$plugin.dll: registers $callbacks TLS callbacks (the C runtime's own)"
  fi
done
exit $status
