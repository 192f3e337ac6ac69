#!/usr/bin/env bash
# Checks each named plug-in DLL of a Windows build as the game will load it:
# - it exports InitMenuCode and ExitMenuCode under exactly those names (no decoration), as the game
#   looks them up;
# - it imports from system libraries only: the game's folder holds no MinGW runtime DLL, so a
#   dependency on libstdc++, libgcc or libwinpthread would keep the plug-in from loading.
# Each DLL's imports are listed, library by library.
#   check-exports.sh BUILD_DIR PLUGIN...
set -euo pipefail
dir=${1:?usage: check-exports.sh BUILD_DIR PLUGIN...}
shift
objdump=i686-w64-mingw32-objdump
# Libraries every Windows installation has; anything else must not be needed.
system_dlls='^(kernel32|msvcrt|user32|advapi32|ntdll|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for plugin in "$@"; do
  dll=$(find "$dir" -name "$plugin.dll" -print -quit)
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
  done
done
exit $status
