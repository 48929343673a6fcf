#!/bin/bash
# SPDX-License-Identifier: MIT
# headers.sh: each public header compiles alone and beside its C library
# header (<stdio.h> or <wchar.h>, included before and after it), with and
# without fortification, as every C standard from C99 and every C++
# standard from C++11, with GCC and Clang, warnings as errors.  Beside the C
# library's header, the formatters are used as programs use them: called,
# called through members and qualified names of other things called the
# same, redeclared, and taken the address of, and in C++ the four are
# noexcept as glibc declares them.
# Then a table of compile cases, in C and C++ at levels 1 to 3: each
# compiles, fails and warns with ssp/fortify/ first exactly as without it.
#
#   headers.sh glibc|musl INCLUDE_DIR
#
# musl: C only (the table in C++ too), with musl-gcc and with Clang on
# musl's headers.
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
#if __cplusplus >= 201103L && defined(__GLIBC__)
/* As glibc declares them. */
extern char nb[4];
extern va_list nap;
static_assert(noexcept(sprintf(nb, "x")) && noexcept(snprintf(nb, 4, "x")) &&
              noexcept(std::vsprintf(nb, "x", nap)) && noexcept(std::vsnprintf(nb, 4, "x", nap)),
              "noexcept");
#endif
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
# The compile cases: NAME|LANGUAGES|FLAGS|SOURCE, after <stdarg.h>,
# <stddef.h> and <stdio.h> (wide_cases: <wchar.h>, or <cwchar> in C++).
# Each is compiled (to assembly, so that GCC's own checks of the optimised
# code run too) at levels 1 to 3, or with the _FORTIFY_SOURCE that its flags
# give, with and without ssp/fortify/ first: the same status and the same
# diagnostics, in the file and in every header.
overflows='char g[4];
int f(va_list ap) { return sprintf(g, "hello world") + snprintf(g, 10, "%d", 1) + vsnprintf(g, 10, "%d", ap); }'
# -Wsystem-headers with the warnings that the headers' code could give.
every_c='-Wall -Wextra -Wformat=2 -Wredundant-decls -Wundef -Wshadow -Wcast-qual -Wconversion -Wmissing-prototypes -Wstrict-prototypes -Wold-style-definition -Wnested-externs -Wc++-compat -Wtraditional -Wlong-long -Wdeclaration-after-statement -Wbad-function-cast -Wsuggest-attribute=format -Wmissing-declarations -Wpedantic'
every_cxx='-Wall -Wextra -Wformat=2 -Wredundant-decls -Wundef -Wshadow -Wcast-qual -Wconversion -Wold-style-cast -Wzero-as-null-pointer-constant -Wuseless-cast -Wsuggest-attribute=format -Wmissing-declarations -Wpedantic'
uses='int u(char *b, const char *s, va_list ap) { return sprintf(b, "%s", s) + snprintf(b, 4, "%s", s) + vsprintf(b, s, ap) + vsnprintf(b, 4, s, ap); }'
compile_cases=(
	"old-style redeclaration at file scope|c|-std=c99|int vsnprintf();
int vsprintf();
int f(char *b, va_list ap) { return vsnprintf(b, 4, \"%d\", ap) + vsprintf(b, \"%d\", ap); }"
	"old-style redeclaration at block scope|c|-std=c89|int f(char *b, va_list ap) { int vsnprintf(); int vsprintf(); return vsnprintf(b, 4, \"%d\", ap) + vsprintf(b, \"%d\", ap); }"
	"C99 inline function of external linkage|c|-std=c99 -pedantic-errors|inline int f1(char *b, size_t n, const char *f, va_list ap) { return vsnprintf(b, n, f, ap); }
inline int f2(char *b, const char *f, va_list ap) { return vsprintf(b, f, ap); }
inline int f3(char *b, size_t n, int i) { return snprintf(b, n, \"%d\", i); }
inline int f4(char *b, int i) { return sprintf(b, \"%d\", i); }"
	"overflows diagnosed|c c++|-Wall|$overflows"
	"overflows with -Wno-fortify-source -Werror|c c++|-Wall -Wno-fortify-source -Werror|$overflows"
	"noexcept as the C library declares it|c++|-std=c++11|static_assert(noexcept(sprintf((char *)0, \"x\")), \"\");
static_assert(noexcept(snprintf((char *)0, 0, \"x\")), \"\");
int f(va_list ap) { static_assert(noexcept(vsprintf((char *)0, \"x\", ap)), \"\"); return 0; }
int g(va_list ap) { static_assert(noexcept(vsnprintf((char *)0, 0, \"x\", ap)), \"\"); return 0; }"
	"-Wsystem-headers|c|$every_c -Wsystem-headers|$uses"
	"-Wsystem-headers|c++|$every_cxx -Wsystem-headers|$uses"
	"-Weverything -Wsystem-headers (Clang's)|c c++|-Weverything -Wsystem-headers|$uses"
	"-D_FORTIFY_SOURCE empty|c c++|-Wall -D_FORTIFY_SOURCE=|$uses"
	"-D_FORTIFY_SOURCE=x|c c++|-Wall -D_FORTIFY_SOURCE=x|$uses"
	"an overflowing format with conversions|c c++|-Wall|char g[4];
int f(void) { return sprintf(g, \"%d hello\", 1); }"
)
wide_overflows='wchar_t g[4];
int f(va_list ap) { return swprintf(g, 10, L"%d", 1) + vswprintf(g, 10, L"%d", ap) + swprintf(g, 4, L"hello world"); }'
wide_uses='int u(wchar_t *b, const wchar_t *s, va_list ap) { return swprintf(b, 4, L"%ls", s) + vswprintf(b, 4, s, ap); }'
wide_cases=(
	"wide: old-style redeclaration at file scope|c|-std=c99|int vswprintf();
int f(wchar_t *b, va_list ap) { return vswprintf(b, 4, L\"%d\", ap); }"
	"wide: old-style redeclaration at block scope|c|-std=gnu89|int f(wchar_t *b, va_list ap) { int vswprintf(); return vswprintf(b, 4, L\"%d\", ap); }"
	"wide: C99 inline function of external linkage|c|-std=c99 -pedantic-errors|inline int f1(wchar_t *b, size_t n, const wchar_t *f, va_list ap) { return vswprintf(b, n, f, ap); }
inline int f2(wchar_t *b, size_t n, int i) { return swprintf(b, n, L\"%d\", i); }"
	"wide: overflows diagnosed|c c++|-Wall|$wide_overflows"
	"wide: overflows with -Wno-fortify-source -Werror|c c++|-Wall -Wno-fortify-source -Werror|$wide_overflows"
	"wide: noexcept as the C library declares it|c++|-std=c++11|static_assert(noexcept(swprintf((wchar_t *)0, 0, L\"x\")), \"\");
static_assert(noexcept(std::swprintf((wchar_t *)0, 0, L\"x\")), \"\");
int f(va_list ap) { static_assert(noexcept(vswprintf((wchar_t *)0, 0, L\"x\", ap)) && noexcept(std::vswprintf((wchar_t *)0, 0, L\"x\", ap)), \"\"); return 0; }"
	"wide: std:: names|c++|-Wall -Wextra|int f(wchar_t *b, const wchar_t *s, va_list ap) { return std::swprintf(b, 4, L\"%ls\", s) + std::vswprintf(b, 4, s, ap); }"
	"wide: -Wsystem-headers|c|$every_c -Wsystem-headers|$wide_uses"
	"wide: -Wsystem-headers|c++|$every_cxx -Wsystem-headers|$wide_uses"
	"wide: -Weverything -Wsystem-headers (Clang's)|c c++|-Weverything -Wsystem-headers|$wide_uses"
	"wide: -D_FORTIFY_SOURCE empty|c c++|-Wall -D_FORTIFY_SOURCE=|$wide_uses"
	"wide: -D_FORTIFY_SOURCE=x|c c++|-Wall -D_FORTIFY_SOURCE=x|$wide_uses"
)
# Where the directory differs: NAME|adds or drops|DIAGNOSTIC|WHERE, the
# diagnostics matching DIAGNOSTIC (an extended regular expression) added to
# or dropped from the plain build's, where LIBC:COMPILER:LANGUAGE matches
# WHERE.  Adds: GCC's diagnosis of a checked call that must fail, as glibc's
# fortification gives it, where the C library fortifies nothing.  Drops:
# Clang diagnoses only its builtin's calls; an overload that does not leave
# to it a format with conversions that overflows (the overload checks it).
differences=(
	"overflows diagnosed|adds|specified bound 10 exceeds destination size 4 \[-Wstringop-overflow=\]|^musl:musl-gcc:"
	"overflows with -Wno-fortify-source -Werror|adds|specified bound 10 exceeds destination size 4 \[-Werror=stringop-overflow=\]|^musl:musl-gcc:"
	"an overflowing format with conversions|drops|expands to at least 8 \[-Wfortify-source\]|^(glibc:clang\+\+|musl:clang)"
)
# diagnostics FILE: its warnings and errors, wherever they lie.
diagnostics() { grep -E '(warning|error): ' "$1" | sed "s|^$work/||"; }
fortify_dir=$include/ssp/fortify
if [ "$libc" = musl ]; then table_compilers=("${compilers[@]}"); else table_compilers=(gcc clang); fi
all_cases=()
for case in "${compile_cases[@]}"; do all_cases+=("stdio|$case"); done
for case in "${wide_cases[@]}"; do all_cases+=("wchar|$case"); done
for case in "${all_cases[@]}"; do
	IFS='|' read -r header name langs flags _ <<<"$case"
	source=${case#*|*|*|*|}
	for lang in $langs; do
		tu=$work/case.$lang
		libc_header=$header.h
		[ "$header$lang" = wcharc++ ] && libc_header=cwchar
		printf '#include <stdarg.h>\n#include <stddef.h>\n#include <%s>\n%s\n' "$libc_header" "$source" >"$tu"
		for cc in "${table_compilers[@]}"; do
			compiler=$cc
			if [ "$lang" = c++ ]; then # musl-gcc compiles C++ as it is
				[ "$cc" = gcc ] && compiler=g++
				compiler=${compiler/clang /clang++ }
				[ "$compiler" = clang ] && compiler=clang++
			fi
			levels="1 2 3"
			case $flags in *-D_FORTIFY_SOURCE=*) levels=given ;; esac
			for level in $levels; do
				all=(-x "$lang" -O2 -S -o /dev/null)
				[ "$level" = given ] || all+=("-D_FORTIFY_SOURCE=$level")
				# shellcheck disable=SC2206
				all+=($flags)
				runs=$((runs + 1))
				what="$name: ${compiler%% *} $lang level $level"
				read -r -a command <<<"$compiler"
				"${command[@]}" "${all[@]}" "$tu" >"$work/plain.log" 2>&1
				plain_status=$?
				# The directory ahead of the C library's headers.
				"${command[0]}" -isystem "$fortify_dir" "${command[@]:1}" "${all[@]}" "$tu" \
					>"$work/with.log" 2>&1
				with_status=$?
				diagnostics "$work/plain.log" >"$work/plain.d"
				diagnostics "$work/with.log" | grep -v '#include_next is a GCC extension' >"$work/with.d"
				# The difference expected here, if any: those diagnostics
				# are set aside, and there must be some.
				kind=same
				for difference in "${differences[@]}"; do
					IFS='|' read -r dname dkind dline _ <<<"$difference"
					[ "$dname" = "$name" ] &&
						[[ "$libc:${command[0]}:$lang" =~ ${difference#*|*|*|} ]] &&
						{ kind=$dkind line=$dline; }
				done
				if [ "$kind" != same ]; then
					differing=$work/plain.d
					[ "$kind" = adds ] && differing=$work/with.d
					grep -Eq "$line" "$differing" || { echo "FAIL: $what: the directory no longer $kind '$line'"; failures=$((failures + 1)); }
					grep -Ev "$line" "$differing" >"$work/kept.d"
					mv "$work/kept.d" "$differing"
					# An error added or dropped is the status too.
					grep -Eq "$line" <(grep 'error: ' "$work/plain.log" "$work/with.log") && with_status=$plain_status
				fi
				if [ $plain_status != $with_status ] || ! cmp -s "$work/plain.d" "$work/with.d"; then
					echo "FAIL: $what: status $plain_status plain, $with_status with the directory"
					diff "$work/plain.d" "$work/with.d" | head -6
					failures=$((failures + 1))
				fi
			done
		done
	done
done

echo "headers ($libc): $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
