#!/bin/bash
# SPDX-License-Identifier: MIT
# headers.sh: each public header compiles alone and beside <stdio.h>
# (included before and after it), with and without fortification, as every
# C standard from C99 and every C++ standard from C++11, with GCC and Clang,
# warnings as errors.  Beside <stdio.h>, the four formatters are used as
# programs use them: called, called through members and qualified names of
# other things called the same, redeclared, and taken the address of.
#
#   headers.sh glibc|musl INCLUDE_DIR
#
# musl: C only, with musl-gcc and with Clang on musl's headers.
set -u
libc=$1 include=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

if [ "$libc" = musl ]; then
	clang_musl="clang -nostdinc -isystem /usr/include/$(uname -m)-linux-musl -isystem $(clang -print-resource-dir)/include"
	compilers=("musl-gcc" "$clang_musl")
	standards="c99 c11 c17 c2x"
else
	compilers=(gcc clang)
	standards="c99 c11 c17 c2x c++11 c++14 c++17 c++20"
fi

use_ssp='void use(void) { __chk_fail(); }'
use_stdio='
int use(char *b, const char *f, va_list ap)
{
	size_t n = 8;
	return __vsprintf_chk(b, 0, n, f, ap) + __vsnprintf_chk(b, n, 0, n, f, ap) +
	       __sprintf_chk(b, 0, n, "%d", 1) + __snprintf_chk(b, n, 0, n, "%d", 1);
}
#ifdef WITH_STDIO
int calls(const char *f, va_list ap)
{
	char b[16];
	return sprintf(b, "%d", 1) + snprintf(b, sizeof b, "%d", 2) +
	       vsprintf(b, f, ap) + vsnprintf(b, sizeof b, f, ap) +
	       (sprintf)(b, "%d", 3) + (vsnprintf)(b, sizeof b, f, ap);
}
struct s { int (*vsprintf)(char *, const char *, va_list); };
int member(struct s *p, char *b, const char *f, va_list ap) { return p->vsprintf(b, f, ap); }
int (*address)(char *, const char *, ...) = &sprintf;
#ifdef __cplusplus
#include <cstdio>
int std_calls(const char *f, va_list ap)
{
	char b[16];
	return std::sprintf(b, "%d", 1) + std::snprintf(b, sizeof b, "%d", 2) +
	       std::vsprintf(b, f, ap) + std::vsnprintf(b, sizeof b, f, ap);
}
namespace mylib { int vsprintf(char *, const char *, va_list); }
struct w { int vsprintf(char *, const char *, va_list); };
int qualified(w &o, char *b, const char *f, va_list ap) { return mylib::vsprintf(b, f, ap) + o.vsprintf(b, f, ap); }
#elif !defined(vsprintf)
int vsprintf(char *, const char *, va_list);
#endif
#endif
'

for header in stdio ssp; do
	for place in alone before after; do
		tu=$work/$header-$place
		{
			[ $place = before ] && echo '#include <stdio.h>'
			echo "#include <ssp/$header.h>"
			[ $place = after ] && echo '#include <stdio.h>'
			if [ $header = stdio ]; then
				[ $place = alone ] || echo '#define WITH_STDIO 1'
				echo "$use_stdio"
			else
				echo "$use_ssp"
			fi
		} >"$tu.c"
		cp "$tu.c" "$tu.cpp"
		for cc in "${compilers[@]}"; do
			cxx=${cc/gcc/g++}
			cxx=${cxx/clang /clang++ }
			[ "$cxx" = clang ] && cxx=clang++
			for std in $standards; do
				case $std in
				c++*) compiler=$cxx file=$tu.cpp ;;
				*) compiler=$cc file=$tu.c ;;
				esac
				for fortify in off on; do
					flags="-std=$std -O2 -Wall -Wextra -Werror -pedantic -fsyntax-only"
					[ $fortify = on ] && flags="$flags -D_FORTIFY_SOURCE=2"
					runs=$((runs + 1))
					# shellcheck disable=SC2086
					if ! out=$($compiler $flags -I"$include" "$file" 2>&1); then
						echo "FAIL: <ssp/$header.h> $place, ${compiler%% *} -std=$std, fortify $fortify"
						echo "$out" | head -5
						failures=$((failures + 1))
					fi
				done
			done
		done
	done
done
echo "headers ($libc): $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
