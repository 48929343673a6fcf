#!/bin/bash
# SPDX-License-Identifier: MIT
# headers.sh: each public header compiles alone and beside its C library
# header (<stdio.h> or <wchar.h>, included before and after it), with and
# without fortification, as every C standard from C99 and every C++
# standard from C++11, with GCC and Clang, warnings as errors.  Beside the C
# library's header, the formatters are used as programs use them: called,
# called through members and qualified names of other things called the
# same, redeclared, and taken the address of.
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
use_wchar='
int use(wchar_t *b, const wchar_t *f, va_list ap)
{
	size_t n = 8;
	return __vswprintf_chk(b, n, 0, n, f, ap) + __swprintf_chk(b, n, 0, n, L"%d", 1);
}
#ifdef WITH_WCHAR
int calls(const wchar_t *f, va_list ap)
{
	wchar_t b[16];
	return swprintf(b, sizeof b / sizeof *b, L"%d", 1) + vswprintf(b, 16, f, ap) +
	       (swprintf)(b, 16, L"%d", 3) + (vswprintf)(b, 16, f, ap);
}
struct s { int (*vswprintf)(wchar_t *, size_t, const wchar_t *, va_list); };
int member(struct s *p, wchar_t *b, const wchar_t *f, va_list ap) { return p->vswprintf(b, 16, f, ap); }
int (*address)(wchar_t *, size_t, const wchar_t *, ...) = &swprintf;
#ifdef __cplusplus
#include <cwchar>
int std_calls(const wchar_t *f, va_list ap)
{
	wchar_t b[16];
	return std::swprintf(b, 16, L"%d", 1) + std::vswprintf(b, 16, f, ap);
}
namespace mylib { int vswprintf(wchar_t *, size_t, const wchar_t *, va_list); }
struct w { int vswprintf(wchar_t *, size_t, const wchar_t *, va_list); };
int qualified(w &o, wchar_t *b, const wchar_t *f, va_list ap) { return mylib::vswprintf(b, 16, f, ap) + o.vswprintf(b, 16, f, ap); }
#elif !defined(vswprintf)
int vswprintf(wchar_t *, size_t, const wchar_t *, va_list);
#endif
#endif
'

for header in stdio wchar ssp; do
	for place in alone before after; do
		tu=$work/$header-$place
		libc_header=stdio
		[ $header = wchar ] && libc_header=wchar
		{
			[ $place = before ] && echo "#include <$libc_header.h>"
			echo "#include <ssp/$header.h>"
			[ $place = after ] && echo "#include <$libc_header.h>"
			if [ $header = stdio ]; then
				[ $place = alone ] || echo '#define WITH_STDIO 1'
				echo "$use_stdio"
			elif [ $header = wchar ]; then
				[ $place = alone ] || echo '#define WITH_WCHAR 1'
				echo "$use_wchar"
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
