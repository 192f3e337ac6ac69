#!/bin/sh
# Exit 0 when this machine runs 32-bit x86 programs directly: builds a tiny -m32 program and runs it.
# Used by the Makefile and the i686 toolchain files to choose between running tests directly (or
# under 32-bit Wine) and the fallbacks (qemu-i386; build and checks only).
dir=$(mktemp -d "${TMPDIR:-/tmp}/runs32.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
printf 'int main(void) { return sizeof(void *) == 4 ? 0 : 1; }\n' > "$dir/probe.c"
${CC:-gcc} -m32 -o "$dir/probe" "$dir/probe.c" >/dev/null 2>&1 || exit 1
"$dir/probe" >/dev/null 2>&1
