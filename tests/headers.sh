#!/bin/bash
# headers.sh: each public header compiles alone and beside the host's
# <stdio.h> (included before and after it), with and without fortification,
# as every C standard from C99 and every C++ standard from C++11, with GCC
# and Clang, warnings as errors.  Fortified, <ssp/stdio.h> routes vsprintf
# (std::vsprintf too); otherwise it leaves vsprintf alone.
#
#   headers.sh INCLUDE_DIR
set -u
include=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

# The use of each header's declarations; va_list and size_t come from the
# header itself.
use_stdio='int use(char *b, const char *f, va_list ap) { size_t n = 8; return __vsprintf_chk(b, 0, n, f, ap); }'
use_ssp='void use(void) { __chk_fail(); }'

for header in stdio ssp; do
	for place in alone before after; do
		tu=$work/$header-$place
		{
			[ $place = before ] && echo '#include <stdio.h>'
			echo "#include <ssp/$header.h>"
			[ $place = after ] && echo '#include <stdio.h>'
			if [ $header = stdio ]; then
				echo '#if defined(ROUTED) != defined(vsprintf)'
				echo '#error "vsprintf routed when it should not be, or not when it should"'
				echo '#endif'
				echo "$use_stdio"
				echo '#if defined(ROUTED)'
				echo 'int routed(char *b, const char *f, va_list ap) { return vsprintf(b, f, ap); }'
				echo '#if defined(__cplusplus)'
				echo 'int routed_std(char *b, const char *f, va_list ap) { return std::vsprintf(b, f, ap); }'
				echo '#endif'
				echo '#endif'
			else
				echo "$use_ssp"
			fi
		} >"$tu.c"
		cp "$tu.c" "$tu.cpp"
		for cc in gcc clang; do
			cxx=$([ $cc = gcc ] && echo g++ || echo clang++)
			for std in c99 c11 c17 c2x c++11 c++14 c++17 c++20; do
				case $std in
				c++*) compiler=$cxx file=$tu.cpp ;;
				*) compiler=$cc file=$tu.c ;;
				esac
				for fortify in off on; do
					flags="-std=$std -O2 -Wall -Wextra -Werror -pedantic -fsyntax-only"
					if [ $fortify = on ]; then
						flags="$flags -D_FORTIFY_SOURCE=2"
						[ $header = stdio ] && flags="$flags -DROUTED"
					fi
					runs=$((runs + 1))
					# shellcheck disable=SC2086
					if ! out=$($compiler $flags -I"$include" "$file" 2>&1); then
						echo "FAIL: <ssp/$header.h> $place, $compiler -std=$std, fortify $fortify"
						echo "$out" | head -5
						failures=$((failures + 1))
					fi
				done
			done
		done
	done
done
echo "headers: $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
