#!/bin/bash
# fortify.sh: programs that call vsprintf, built with _FORTIFY_SOURCE at
# levels 1 to 3 and through __builtin___vsprintf_chk, with GCC and Clang,
# linked with libssp.so and with libssp.a, reach this library's routine
# with the size of the buffer.
#
#   fortify.sh SOURCE_DIR libssp.so libssp.a
set -u
src=$1 shared=$2 static=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

# expect WHAT PROGRAM ARGS... NAME: the program prints "hello, NAME", and
# ends by SIGABRT with this library's message when NAME is "big wide world".
expect() {
	local what=$1 fits overflow status
	shift
	runs=$((runs + 1))
	fits=$("$@" 2>&1)
	overflow=$("${@:1:$#-1}" 'big wide world' 2>&1)
	status=$?
	if [ "$fits" != "hello, ${*: -1}" ]; then
		echo "FAIL: $what: text that fits printed: $fits"
		failures=$((failures + 1))
	elif [ $status -ne 134 ] || ! grep -q 'caught a buffer overflow' <<<"$overflow"; then
		echo "FAIL: $what: overflow ended with status $status: $overflow"
		failures=$((failures + 1))
	else
		echo "ok: $what"
	fi
}

for cc in gcc clang; do
	for level in 1 2 3 builtin; do
		if [ $level = builtin ]; then
			flags="-O2 -DGREET_BUILTIN"
		else
			flags="-O2 -D_FORTIFY_SOURCE=$level"
		fi
		for linkage in shared static; do
			what="$cc $level $linkage"
			exe=$work/greet-$cc-$level-$linkage
			if [ $linkage = shared ]; then
				libs="$shared -Wl,-rpath,$(dirname "$shared")"
			else
				libs=$static
			fi
			# shellcheck disable=SC2086
			if ! $cc $flags -Wall -Wextra -Werror -I"$src/include" \
				"$src/tests/fortify/greet.c" $libs -o "$exe"; then
				echo "FAIL: $what: does not build"
				runs=$((runs + 1)) failures=$((failures + 1))
				continue
			fi
			expect "$what" "$exe" world
			# Only level 3 sees a size known at run time.
			[ $level = 3 ] && expect "$what heap" "$exe" -heap 16 world
		done
	done
done
echo "$((runs - failures)) passed, $failures failed"
exit $((failures > 0))
