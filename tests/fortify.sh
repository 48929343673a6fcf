#!/bin/bash
# SPDX-License-Identifier: MIT
# fortify.sh: the calls of tests/fortify/cases.c, built with _FORTIFY_SOURCE
# at levels 1 to 3, in C with GCC and Clang and in C++ with both (<cstdio>
# included before <ssp/stdio.h> and after it), linked with libssp.so and
# with libssp.a.  Each checked call fits up to its size less one and ends in
# this library's __chk_fail at its size; each call with no size known runs
# unchecked.
#
#   fortify.sh glibc|musl SOURCE_DIR libssp.so libssp.a
#   fortify.sh cross SOURCE_DIR libssp.so libssp.a CC CXX "EMULATOR [ARGS...]"
#
# cross: another target's glibc, with its cross compilers, each program
# run under the emulator.
#
# musl: C only, with musl-gcc and with Clang on musl's headers, crt files
# and libc.
set -u
libc=$1 src=$2 shared=$3 static=$4
runner=()
[ "$libc" = cross ] && { cross_cc=$5 cross_cxx=$6; read -r -a runner <<<"$7"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

musl=/usr/lib/$(uname -m)-linux-musl
clang_musl() { # [-isystem DIR]... ARGS: DIRs ahead of musl's headers
	local first=()
	while [ "$1" = -isystem ]; do first+=("$1" "$2"); shift 2; done
	clang -nostdinc "${first[@]}" -isystem /usr/include/$(uname -m)-linux-musl \
		-isystem "$(clang -print-resource-dir)/include" -nostdlib \
		-Wl,-dynamic-linker,/lib/ld-musl-$(uname -m).so.1 \
		"$musl/Scrt1.o" "$musl/crti.o" "$@" -L"$musl" -lc \
		"$(gcc -print-libgcc-file-name)" "$musl/crtn.o"
}

# The compilers: a name, and the command that compiles and links a program;
# -fortify-dir: through ssp/fortify/ (DIR), with no header of this
# library's.
via_dir=(-isystem "$src/include/ssp/fortify" -DVIA_FORTIFY_DIR)
if [ "$libc" = cross ]; then
	builds=("gcc:$cross_cc -x c" "g++:$cross_cxx -x c++"
		"gcc-fortify-dir:$cross_cc -x c DIR" "g++-fortify-dir:$cross_cxx -x c++ DIR")
elif [ "$libc" = musl ]; then
	builds=("musl-gcc:musl-gcc -x c" "clang:clang_musl -x c"
		"musl-gcc-fortify-dir:musl-gcc -x c DIR" "clang-fortify-dir:clang_musl DIR -x c")
else
	builds=("gcc:gcc -x c" "clang:clang -x c"
		"g++:g++ -x c++" "g++-cstdio-first:g++ -x c++ -DCSTDIO_FIRST"
		"clang++:clang++ -x c++" "clang++-cstdio-first:clang++ -x c++ -DCSTDIO_FIRST"
		"gcc-fortify-dir:gcc -x c DIR" "clang-fortify-dir:clang -x c DIR"
		"g++-fortify-dir:g++ -x c++ DIR" "clang++-fortify-dir:clang++ -x c++ DIR"
		"clang++-cstdio-first-fortify-dir:clang++ -x c++ -DCSTDIO_FIRST DIR")
fi

# check WHAT PROGRAM CASE SIZE
check() {
	local what="$1 $3" out status
	runs=$((runs + 1))
	if [ "$4" = none ]; then
		out=$("${runner[@]}" "$2" "$3" 20 2>&1)
		[ "$out" = ok ] || { fail "$what: unchecked call of 20 characters: $out"; return; }
		echo "ok: $what, unchecked"
		return
	fi
	out=$("${runner[@]}" "$2" "$3" $(($4 - 1)) 2>&1)
	[ "$out" = ok ] || { fail "$what: $(($4 - 1)) characters did not fit: $out"; return; }
	out=$("${runner[@]}" "$2" "$3" "$4" 2>&1)
	status=$?
	if [ $status -ne 134 ] || [[ $out != *"ssp: ${2##*/}["[0-9]*"]: __"*"printf_chk caught a buffer overflow"* ]]; then
		fail "$what: $4 characters ended with status $status: $out"
		return
	fi
	echo "ok: $what, checked at $4"
}

for build in "${builds[@]}"; do
	name=${build%%:*} command=()
	for word in ${build#*:}; do
		if [ "$word" = DIR ]; then command+=("${via_dir[@]}"); else command+=("$word"); fi
	done
	for level in 1 2 3; do
		for linkage in shared static; do
			what="$name level $level $linkage"
			exe=$work/cases-$name-$level-$linkage
			if [ $linkage = shared ]; then
				libs=("$shared" "-Wl,-rpath,$(dirname "$shared")")
			else
				libs=("$static")
			fi
			if ! "${command[@]}" -O2 -D_FORTIFY_SOURCE=$level -Wall -Wextra -Werror \
				-I"$src/include" "$src/tests/fortify/cases.c" -x none "${libs[@]}" \
				-o "$exe" 2>"$exe.log"; then
				runs=$((runs + 1))
				fail "$what: does not build"
				head -5 "$exe.log"
				continue
			fi
			while read -r case size; do
				check "$what" "$exe" "$case" "$size"
			done < <("${runner[@]}" "$exe" --list)
		done
	done
done
echo "fortify ($libc): $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
