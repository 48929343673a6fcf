#!/bin/bash
# SPDX-License-Identifier: MIT
# whole_build.sh: fortifying a whole, unmodified build by flags alone, with
# the installed tree: the ssp/fortify/ include directory through the
# ssp-fortify pkg-config module, the GCC specs file and the Clang
# configuration file.
#  - names: with the directory first, a file that includes <stdio.h> or
#    <wchar.h> (or <cstdio> or <cwchar>) sees exactly the macros it sees without it at level 0, and
#    the same but for reserved __ssp_ names at levels 1 to 3, in every
#    standard and feature-macro setting; uses of names it did not include
#    fail alike; -Wsystem-headers gives no warning that the plain build has
#    not;
#  - the fixture (tests/fortify/fixture), whose sources set their own
#    feature macros, builds with -Werror, with and without link-time
#    optimisation and --as-needed, shared and static, and runs as the plain
#    build does; its overflow ends in this library's __chk_fail, its calls
#    bound to this library; -D_FORTIFY_SOURCE=0 turns it all off;
#  - preprocessing on its own (-save-temps, -E and then the compilation of
#    its output, as distcc does), of <stdio.h> and of <wchar.h>, keeps the
#    directory with the specs file
#    and with it by -I, also under musl-gcc; pkg-config's -isystem does
#    not there;
#  - the specs file (and Clang's configuration) given twice or three times
#    gives the objects and programs of once, also to libtool's link of a
#    shared library; the specs reach the links that get no flags (a build
#    helper, a static program of a fortified archive), which the pkg-config
#    route does not; both give musl-gcc's programs a build-id;
#  - autoconf's classic probes give the same results with the flags;
#  - the public headers compile as C89 and C++98; with Clang, a bound that
#    the compiler sees to exceed its buffer is still diagnosed.
#
#   whole_build.sh glibc|musl BUILD_DIR SOURCE_DIR
set -u
libc=$1 build=$2 src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

ok() { runs=$((runs + 1)); echo "ok: $*"; }
fail() { runs=$((runs + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

# A prefix named with a "..", which the specs' run path does without.
mkdir "$work/unused"
cmake --install "$build" --prefix "$work/unused/../prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
prefix=$work/prefix
libdir=$(dirname "$(find "$prefix" -name libssp.a)")
export PKG_CONFIG_PATH=$libdir/pkgconfig
read -r -a fortify_cflags <<<"$(pkg-config --cflags ssp-fortify)"
read -r -a fortify_libs <<<"$(pkg-config --libs ssp-fortify)"
read -r -a static_libs <<<"$(pkg-config --variable=static_libs ssp-fortify)"
rpath=-Wl,-rpath,$libdir

musl=/usr/lib/$(uname -m)-linux-musl
# Clang on musl's headers, which come after the directories given.
clang_musl() {
	clang -nostdinc "$@" -isystem /usr/include/$(uname -m)-linux-musl \
		-isystem "$(clang -print-resource-dir)/include"
}
clang_musl_link() {
	clang_musl -nostdlib -Wl,-dynamic-linker,/lib/ld-musl-$(uname -m).so.1 \
		"$musl/Scrt1.o" "$musl/crti.o" "$@" -L"$musl" -lc \
		"$(gcc -print-libgcc-file-name)" "$musl/crtn.o"
}
if [ "$libc" = musl ]; then
	# musl-gcc's specs put musl's headers first for -E: the names are
	# compared with Clang on musl's headers, which keeps the given order.
	preprocessors=(clang_musl)
	compilers=(musl-gcc clang_musl_link)
	c_standards="c89 c99 gnu17 c2x"
	cxx_standards=""
else
	preprocessors=(gcc clang)
	compilers=(gcc clang g++ clang++)
	c_standards="c89 c99 gnu17 c2x"
	cxx_standards="c++98 c++11 c++20"
fi
feature_macros=("" "-D_POSIX_C_SOURCE=200809L" "-D_XOPEN_SOURCE=700" "-D_GNU_SOURCE"
	"-D_DEFAULT_SOURCE" "-D_BSD_SOURCE" "-ansi")

# Uses of names that <stdio.h> alone may not declare: each compiles with the
# directory exactly where it compiles without it.
c_uses=('va_list ap;' 'ptrdiff_t d;' 'int o = (int)offsetof(struct { int a; }, a);'
	'int f(char *b) { return snprintf(b, 4, "x"); }'
	'int g(int d) { return fileno(fdopen(d, "r")); }'
	'int h(char **s) { return asprintf(s, "x"); }'
	'int w(wchar_t *b) { return swprintf(b, 4, L"x"); }')
cxx_uses=('int f(char *b) { return std::sprintf(b, "x"); }'
	'int g(char *b) { return std::snprintf(b, 4, "x"); }'
	'int w(wchar_t *b) { return std::swprintf(b, 4, L"x"); }')

# names CC STD MACROS: the macro names that CC defines after the include,
# at levels 0 to 3, with and without the directory; and the uses of what
# was not included, at level 2.
names() {
	local cc=$1 std=$2 macros=$3 lang=c header=stdio.h what level base with
	case $std in c++*) lang=c++ ;; esac
	for header in stdio.h wchar.h $([ $lang = c++ ] && echo cstdio cwchar); do
		echo "#include <$header>" >"$work/names.$lang.in"
		what="$cc -std=$std ${macros:-(no feature macro)} <$header>"
		for level in 0 1 2 3; do
			# shellcheck disable=SC2086
			base=$($cc -x $lang -std=$std $macros -O2 -D_FORTIFY_SOURCE=$level -E -dM \
				"$work/names.$lang.in" 2>/dev/null | sort)
			# shellcheck disable=SC2086
			with=$($cc -x $lang -std=$std $macros -O2 -D_FORTIFY_SOURCE=$level -E -dM \
				"${fortify_cflags[@]}" "$work/names.$lang.in" 2>/dev/null | sort)
			if [ $level = 0 ]; then
				[ "$base" = "$with" ] || { fail "$what level 0: macros differ"; diff <(echo "$base") <(echo "$with") | head -5; }
			elif ! grep -q '__ssp_bits_stdio_h\|__ssp_bits_wchar_h' <<<"$with"; then
				fail "$what level $level: the directory is not used"
			elif [ "$base" != "$(grep -v '^#define __ssp_' <<<"$with")" ]; then
				fail "$what level $level: macros differ beyond __ssp_"
				diff <(echo "$base") <(grep -v '^#define __ssp_' <<<"$with") | head -5
			fi
		done
		# Uses of what was not included.
		local use uses status_base status_with
		if [ $lang = c ]; then uses=("${c_uses[@]}"); else uses=("${cxx_uses[@]}"); fi
		for use in "${uses[@]}"; do
			printf '#include <%s>\n%s\n' "$header" "$use" >"$work/use.$lang.in"
			# shellcheck disable=SC2086
			$cc -x $lang -std=$std $macros -O2 -D_FORTIFY_SOURCE=2 -fsyntax-only \
				-Werror=implicit-function-declaration "$work/use.$lang.in" >/dev/null 2>&1
			status_base=$?
			# shellcheck disable=SC2086
			$cc -x $lang -std=$std $macros -O2 -D_FORTIFY_SOURCE=2 -fsyntax-only \
				-Werror=implicit-function-declaration "${fortify_cflags[@]}" \
				"$work/use.$lang.in" >/dev/null 2>&1
			status_with=$?
			[ $status_base = $status_with ] || fail "$what: '$use' compiles $([ $status_with = 0 ] && echo only || echo not) with the directory"
		done
	done
}

# The C++ compiler of a C one.
cxx_of() { case $1 in gcc) echo g++ ;; clang) echo clang++ ;; esac; }

before=$failures
for cc in "${preprocessors[@]}"; do
	for std in $c_standards $cxx_standards; do
		compiler=$cc
		case $std in c++*) compiler=$(cxx_of "$cc") ;; esac
		for macros in "${feature_macros[@]}"; do
			names "$compiler" "$std" "$macros"
		done
	done
done
[ $failures = "$before" ] && ok "names: the same with the directory, but for __ssp_ ones at levels 1 to 3, in every standard and feature-macro setting"

# -Wsystem-headers: no warning of the directory's own, but GCC's report of
# #include_next as an extension under -pedantic, which nothing silences.
for cc in "${preprocessors[@]}"; do
	for std in c89 c11 $( [ "$libc" = glibc ] && echo c++98 c++17); do
		lang=c compiler=$cc
		case $std in c++*) lang=c++ compiler=$(cxx_of "$cc") ;; esac
		printf '#include <stdio.h>\n#include <wchar.h>\nint f(char *b, const char *s) { return sprintf(b, "%%s", s); }\n' >"$work/w.in"
		[ $std != c89 ] && printf 'int g(wchar_t *b, const char *s) { return swprintf(b, 8, L"%%s", s); }\n' >>"$work/w.in"
		flags=(-x $lang -std=$std -O2 -D_FORTIFY_SOURCE=2 -Wall -Wextra -pedantic -Wsystem-headers -fsyntax-only)
		base=$($compiler "${flags[@]}" "$work/w.in" 2>&1 | grep -c 'warning:')
		with=$($compiler "${flags[@]}" "${fortify_cflags[@]}" "$work/w.in" 2>&1 |
			grep -v '#include_next is a GCC extension' | grep -c 'warning:')
		if [ "$base" = "$with" ]; then
			ok "$compiler -std=$std -Wsystem-headers: no warning of the directory's ($base in all)"
		else
			fail "$compiler -std=$std -Wsystem-headers: $base warnings without the directory, $with with it"
			$compiler "${flags[@]}" "${fortify_cflags[@]}" "$work/w.in" 2>&1 | grep -A2 "ssp/" | head -6
		fi
	done
done

# The fixture, plain and fortified: the same output; an overflow ends in
# this library's __chk_fail; the calls bind to this library.
fixture=("$src"/tests/fortify/fixture/*.c)
run_fixture() { # WHAT EXE [fortified]
	local out status
	out=$("$2" short 2>&1)
	[ "$out" = "$plain_out" ] || { fail "$1: output differs from the plain build's: $out"; return; }
	out=$("$2" 'far too long' 2>&1)
	status=$?
	if [ $status -ne 134 ] || [[ $out != *"ssp: ${2##*/}["[0-9]*"]: __"*"printf_chk caught a buffer overflow"* ]]; then
		fail "$1: an overflow ended with status $status: $out"
		return
	fi
	ok "$1"
}
bound() { # WHAT EXE shared|static: the calls reach this library
	local imports
	if [ "$3" = shared ]; then
		# Each import of the checked formatters names this library's
		# version, which no other library defines.
		imports=$(nm -D "$2" | awk '$1 == "U" && /__v?s(n|w)?printf_chk/ {print $2}' | sort -u | tr '\n' ' ')
		readelf -dW "$2" | grep -q 'NEEDED.*libssp.so.1' ||
			{ fail "$1: libssp.so.1 is not needed"; return 1; }
		[[ -n "$imports" && -z "$(tr ' ' '\n' <<<"$imports" | grep . | grep -Ev '@LIBSSP_1\.[01]$')" ]] ||
			{ fail "$1: the checked calls bind elsewhere: $imports"; return 1; }
	else
		nm "$2" | grep -Eq ' [TW] __v?sprintf_chk$' && nm "$2" | grep -Eq ' [TW] __v?swprintf_chk$' ||
			{ fail "$1: the checked routines are not defined in the program"; return 1; }
	fi
}

for cc in "${compilers[@]}"; do
	plain=$work/plain-${cc%%_*}
	# The fixture's sources are C, and C++ too.
	lang=(); case $cc in *++) lang=(-x c++) ;; esac
	if ! $cc "${lang[@]}" -O2 -Wall -Wextra -Werror "${fixture[@]}" -o "$plain" 2>"$plain.log"; then
		fail "$cc: the plain fixture does not build"
		head -5 "$plain.log"
		continue
	fi
	plain_out=$("$plain" short 2>&1)
	ltos=(""); [[ $cc == clang* ]] || ltos=("" -flto)
	for lto in "${ltos[@]}"; do
		for level in 1 2 3; do
			for linkage in shared static; do
				what="$cc${lto:+ $lto} level $level $linkage, pkg-config ssp-fortify"
				exe=$work/fixture
				if [ $linkage = shared ]; then libs=("${fortify_libs[@]}" "$rpath"); else libs=("${static_libs[@]}"); fi
				if ! $cc "${lang[@]}" -O2 -D_FORTIFY_SOURCE=$level $lto -Wall -Wextra -Werror \
					"${fortify_cflags[@]}" -Wl,--as-needed "${fixture[@]}" -x none "${libs[@]}" \
					-o "$exe" 2>"$exe.log"; then
					fail "$what: does not build"
					head -5 "$exe.log"
					continue
				fi
				bound "$what" "$exe" $linkage && run_fixture "$what" "$exe"
			done
		done
	done
	# Turned off for one package.
	exe=$work/fixture
	if $cc "${lang[@]}" -O2 -D_FORTIFY_SOURCE=0 -Wall -Wextra -Werror "${fortify_cflags[@]}" \
		"${fixture[@]}" -x none "${fortify_libs[@]}" "$rpath" -o "$exe" 2>"$exe.log" &&
		[ "$("$exe" short 2>&1)" = "$plain_out" ] && ! nm "$exe" | grep -q '_chk'; then
		ok "$cc -D_FORTIFY_SOURCE=0: no call checked"
	else
		fail "$cc -D_FORTIFY_SOURCE=0: still checked, or does not build"
	fi
done

# The compiler's own defaults, as a distribution would set them.
# specs_run_path WHAT EXE: the library directory, normalised, as RUNPATH.
specs_run_path() {
	local got
	[[ $1 == *specs* ]] || return 0
	got=$(readelf -dW "$2" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
	[ "$got" = "$(realpath "$libdir")" ] && ok "$1: the specs give the run path $got" ||
		fail "$1: the specs give the run path '$got', not $(realpath "$libdir")"
}
if [ "$libc" = glibc ]; then
	for way in "gcc -specs=$libdir/ssp/ssp-fortify.specs" "clang --config $libdir/ssp/ssp-fortify.cfg" \
		"gcc -flto -specs=$libdir/ssp/ssp-fortify.specs"; do
		read -r -a cc <<<"$way"
		plain_out=$("$work/plain-${cc[0]}" short 2>&1)
		exe=$work/fixture
		# The specs, written for a prefix outside /usr, give the run path
		# themselves; the Clang configuration does not.
		run_path=(); [ "${cc[0]}" = clang ] && run_path=("$rpath")
		if "${cc[@]}" -O2 -D_FORTIFY_SOURCE=2 -Wall -Wextra -Werror -Wl,--as-needed "${fixture[@]}" \
			"${run_path[@]}" -o "$exe" 2>"$exe.log"; then
			specs_run_path "$way" "$exe"
			bound "$way" "$exe" shared && run_fixture "$way" "$exe"
		else
			fail "$way: does not build"
			head -5 "$exe.log"
		fi
	done
else
	plain_out=$("$work/plain-musl-gcc" short 2>&1)
	exe=$work/fixture
	if musl-gcc -specs="$libdir/ssp/ssp-fortify.specs" -O2 -D_FORTIFY_SOURCE=2 -Wall -Wextra -Werror \
		-Wl,--as-needed "${fixture[@]}" -o "$exe" 2>"$exe.log"; then
		specs_run_path "musl-gcc -specs" "$exe"
		bound "musl-gcc -specs" "$exe" shared && run_fixture "musl-gcc -specs" "$exe"
	else
		fail "musl-gcc -specs: does not build"
		head -5 "$exe.log"
	fi
fi

# The specs file given once, twice and three times, the first in CC and the
# others after CFLAGS, as libtool repeats them: the same objects and the
# same programs (link-time optimisation with a fixed seed, which alone
# makes its objects the same from one run to the next); the program checked
# by this library.  Clang takes its configuration file twice as once.
specs=$libdir/ssp/ssp-fortify.specs
# COMPILER|FLAGS|THE FILE, GIVEN|LINKAGE|LINK FLAGS
if [ "$libc" = glibc ]; then
	repeat_ways=("gcc||-specs=$specs|shared" "g++|-x c++|-specs=$specs|shared"
		"gcc|-flto -frandom-seed=ssp|-specs=$specs|shared" "gcc|-static|-specs=$specs|static"
		"clang||--config $libdir/ssp/ssp-fortify.cfg|shared|$rpath")
else
	repeat_ways=("musl-gcc||-specs=$specs|shared" "musl-gcc|-flto -frandom-seed=ssp|-specs=$specs|shared"
		"musl-gcc|-static|-specs=$specs|static")
fi
for way in "${repeat_ways[@]}"; do
	IFS='|' read -r cc flags given linkage link_flags <<<"$way"
	read -r -a flags <<<"$flags"
	read -r -a given <<<"$given"
	read -r -a link_flags <<<"$link_flags"
	what="$cc${flags[*]:+ ${flags[*]}} ${given[*]##*/}"
	plain_out=$("$work/plain-$cc" short 2>&1)
	twice=()
	for n in 1 2 3; do
		dir=$work/repeat-$n
		rm -rf "$dir" && mkdir "$dir"
		# shellcheck disable=SC2086
		(cd "$dir" && $cc "${given[@]}" -O2 -D_FORTIFY_SOURCE=2 "${flags[@]}" "${twice[@]}" -Wall -Werror \
			-c "${fixture[@]}" && $cc "${given[@]}" -O2 -D_FORTIFY_SOURCE=2 "${flags[@]}" "${twice[@]}" \
			-Wl,--as-needed "${fixture[@]}" "${link_flags[@]}" -o fixture) >"$dir.log" 2>&1 ||
			{ fail "$what, given $n times: does not build"; head -5 "$dir.log"; continue 2; }
		twice+=("${given[@]}")
	done
	same=true
	for n in 2 3; do
		for f in "$work"/repeat-1/*.o "$work/repeat-1/fixture"; do
			cmp -s "$f" "$work/repeat-$n/${f##*/}" || { same=false; fail "$what: ${f##*/} differs given $n times from once"; }
		done
	done
	$same && ok "$what: given twice and three times, the objects and the program are those of once"
	bound "$what, given three times" "$work/repeat-3/fixture" "$linkage" &&
		run_fixture "$what, given three times" "$work/repeat-3/fixture"
done

# Clang takes no second configuration file other than the first.
if [ "$libc" = glibc ]; then
	printf -- '-O1\n' >"$work/other.cfg"
	if clang --config "$libdir/ssp/ssp-fortify.cfg" --config "$work/other.cfg" -c "$src/tests/consumer/fortified.c" \
		-o "$work/other.o" >"$work/other.log" 2>&1; then
		fail "clang: a second, other configuration file is taken"
	elif grep -q "no more than one option '--config'" "$work/other.log"; then
		ok "clang: a second, other configuration file is refused"
	else
		fail "clang, a second configuration file: $(head -3 "$work/other.log")"
	fi
fi

# The two specs that the file defines hold nothing of the compiler's own
# that it would drop: self_spec is empty, link_ssp adds nothing.
gnu_cc=gcc
[ "$libc" = musl ] && gnu_cc="musl-gcc"
own=$($gnu_cc -dumpspecs | awk '/^\*(self_spec|link_ssp):$/ { name = $0; getline; print name $0 }' | tr '\n' ' ')
[ "$own" = '*link_ssp:%{fstack-protector|fstack-protector-all|fstack-protector-strong|fstack-protector-explicit:} *self_spec: ' ] &&
	ok "$gnu_cc: the specs' two hold nothing of the compiler's own" ||
	fail "$gnu_cc: the compiler's own specs, which the file replaces: $own"

# A shared library built by libtool with the specs in CC and in CFLAGS:
# libtool's link repeats them.  It needs libssp.so.1, and a program that
# loads it, built without the specs, ends with this library's line.
dir=$work/libtool-specs
mkdir "$dir"
if (cd "$dir" && libtool --tag=CC --mode=compile $gnu_cc -specs="$specs" -O2 -D_FORTIFY_SOURCE=2 -specs="$specs" \
	-c "$src/tests/consumer/greet.c" -o greet.lo &&
	libtool --tag=CC --mode=link $gnu_cc -specs="$specs" -O2 -specs="$specs" -rpath "$dir/lib" \
		-o libgreet.la greet.lo && $gnu_cc "$src/tests/consumer/greet_main.c" -L.libs -lgreet \
		-Wl,-rpath,"$dir/.libs" -o greet) >"$dir.log" 2>&1; then
	grep -- '-shared' "$dir.log" | grep -q "specs=.*specs=" || fail "libtool, the specs in CC and CFLAGS: its link gives the specs once"
	out=$("$dir/greet" 'big wide world' 2>&1)
	status=$?
	if ! readelf -dW "$dir/.libs/libgreet.so" | grep -q 'NEEDED.*\[libssp\.so\.1\]'; then
		fail "libtool, the specs in CC and CFLAGS: libgreet.so does not need libssp.so.1"
	elif [ $status = 134 ] && grep -Eq '^ssp: greet\[[0-9]+\]: __sprintf_chk caught a buffer overflow' <<<"$out"; then
		ok "libtool, the specs in CC and CFLAGS: libgreet.so needs libssp.so.1, its overflow ends with this library's line"
	else
		fail "libtool, the specs in CC and CFLAGS: an overflow ended with status $status: $out"
	fi
else
	fail "libtool, the specs in CC and CFLAGS: does not build"
	tail -5 "$dir.log"
fi

# Links that packages make without the link flags, by each route: a build
# helper compiled and linked with CFLAGS alone; a fortified static archive
# linked into a static program by the archive's own flags; the build-id
# (under musl-gcc, whose link gives none), which the user's own choice
# before the flags still overrides through the specs.  The pkg-config route
# reaches none of the links not given its flags (README's Limits).
# outcome EXE: how an overflow of EXE ends.
outcome() {
	local out status
	out=$("$1" 'big wide world' 2>&1)
	status=$?
	if [ $status = 134 ] && grep -Eq "^ssp: ${1##*/}\[[0-9]+\]: __sprintf_chk caught a buffer overflow" <<<"$out"; then
		echo "this library's line"
	elif grep -q 'buffer overflow detected' <<<"$out"; then
		echo "the C library's check"
	else
		echo "status $status: $out"
	fi
}
# The musl build's flags ask for the build-id after the user's LDFLAGS;
# glibc's, which GCC gives one, do not.
if [ "$libc" = musl ]; then no_flags="no link" pc_none=sha1; else no_flags="the C library's check" pc_none=none; fi
# WHAT|ROUTE|EXPECTED
row=0
while IFS='|' read -r what route expected; do
	row=$((row + 1)) dir=$work/links-$row
	mkdir "$dir"
	if [ "$route" = specs ]; then cflags=("-specs=$specs") ldflags=("-specs=$specs")
	else cflags=("${fortify_cflags[@]}") ldflags=(); fi
	case $what in
	"a build helper"*)
		$gnu_cc -O2 -D_FORTIFY_SOURCE=2 "${cflags[@]}" "$src/tests/consumer/fortified.c" -o "$dir/fortified" &&
			exe=$dir/fortified ;;
	"a static program"*)
		[[ $what == *static_libs* ]] && ldflags=("${static_libs[@]}")
		$gnu_cc -O2 -D_FORTIFY_SOURCE=2 "${cflags[@]}" -c "$src/tests/consumer/greet.c" -o "$dir/greet.o" &&
			ar rcs "$dir/libgreet.a" "$dir/greet.o" &&
			$gnu_cc -static "$src/tests/consumer/greet_main.c" "$dir/libgreet.a" "${ldflags[@]}" -o "$dir/greet" &&
			exe=$dir/greet ;;
	"a build-id"*)
		ldflags=(); [ "$route" = specs ] || ldflags=("${fortify_libs[@]}")
		[[ $what == *static_libs* ]] && ldflags=("${static_libs[@]}")
		[[ $what == *-static* ]] && cflags+=(-static)
		# shellcheck disable=SC2054
		[[ $what == *none* ]] && cflags+=(-Wl,--build-id=none)
		$gnu_cc -O2 "${cflags[@]}" "$src/tests/consumer/fortified.c" "${ldflags[@]}" "$rpath" -o "$dir/fortified" &&
			exe=$dir/fortified ;;
	esac >"$dir.log" 2>&1
	status=$?
	if [ $status != 0 ]; then
		got="no link"
		grep -q "undefined reference to .__sprintf_chk'" "$dir.log" || got="no link: $(head -3 "$dir.log")"
	elif [[ $what == "a build-id"* ]]; then
		got=none
		readelf -n "$exe" | grep -q 'Build ID: [0-9a-f]\{40\}' && got=sha1
	else
		got=$(outcome "$exe")
	fi
	if [ "$got" = "$expected" ]; then ok "$gnu_cc, $route, $what: $got"; else fail "$gnu_cc, $route, $what: $got, not $expected"; fi
done <<TABLE
a build helper, CFLAGS alone|specs|this library's line
a build helper, CFLAGS alone|pkg-config|$no_flags
a static program of a fortified archive, its own flags|specs|this library's line
a static program of a fortified archive, its own flags|pkg-config|$no_flags
a static program of a fortified archive, static_libs|pkg-config|this library's line
a build-id|specs|sha1
a build-id, -static|specs|sha1
a build-id|pkg-config|sha1
a build-id, static_libs|pkg-config|sha1
a build-id, none asked before the flags|specs|none
a build-id, none asked before the flags|pkg-config|$pc_none
TABLE

# Preprocessing on its own, then compiling its output: a program whose
# sprintf, and one whose swprintf, overflows its buffer, by each route and
# mode, fortified (its call checked by this library, its overflow ending in
# this library's __chk_fail) or not, as expected.  musl-gcc's specs put
# musl's headers ahead of every -isystem when preprocessing alone, and only
# -I comes before them.
printf '#include <stdio.h>\nint main(int argc, char **argv)\n{\n\tchar buf[8];\n\tsprintf(buf, "%%s", argv[argc - 1]);\n\treturn puts(buf) < 0;\n}\n' >"$work/ovf.c"
printf '#include <wchar.h>\nint main(int argc, char **argv)\n{\n\twchar_t buf[8];\n\treturn swprintf(buf, 64, L"%%s", argv[argc - 1]) < 0;\n}\n' >"$work/wovf.c"
# ROUTE|EXPECTED|COMPILER|FLAGS
separate_routes=("specs|fortified|$gnu_cc|-specs=$libdir/ssp/ssp-fortify.specs"
	"-I|fortified|$gnu_cc|-I$prefix/include/ssp/fortify ${fortify_libs[*]}"
	"pkg-config|$([ "$libc" = musl ] && echo bypassed || echo fortified)|$gnu_cc|${fortify_cflags[*]} ${fortify_libs[*]}")
[ "$libc" = glibc ] && separate_routes+=("Clang configuration|fortified|clang|--config $libdir/ssp/ssp-fortify.cfg")
for route in "${separate_routes[@]}"; do
	IFS='|' read -r name expected cc route_flags <<<"$route"
	read -r -a route_flags <<<"$route_flags"
	for program in ovf:stdio wovf:wchar; do
		header=${program#*:} program=${program%:*}
		for mode in save-temps E; do
			for level in 1 2 3; do
				what="$cc, $name, <$header.h>, $([ "$mode" = E ] && echo "-E, then compiled" || echo -save-temps), level $level"
				exe=$work/$program-$mode
				common=(-O2 "-D_FORTIFY_SOURCE=$level" "${route_flags[@]}")
				if [ "$mode" = E ]; then
					$cc "${common[@]}" -E "$work/$program.c" -o "$work/$program.i" &&
						$cc "${common[@]}" -x cpp-output "$work/$program.i" -x none "$rpath" -o "$exe"
				else
					(cd "$work" && $cc "${common[@]}" -save-temps $program.c "$rpath" -o "$exe")
				fi >"$exe.log" 2>&1 || { fail "$what: does not build"; head -5 "$exe.log"; continue; }
				# The preprocessed file (-save-temps keeps it too) shows whether
				# the directory was read; a program that is not fortified is not
				# run.
				got=bypassed
				if cat "$work"/*"$program".i 2>/dev/null | grep -q "ssp/fortify/$header\.h"; then
					got="not checked"
					if nm -u "$exe" | grep -Eq ' __v?s(w)?printf_chk@LIBSSP_1\.[01]$'; then
						out=$("$exe" 'far too long for it' 2>&1)
						status=$?
						got="checked, but ended with status $status: $out"
						[ $status = 134 ] && grep -Eq "^ssp: ${exe##*/}\[[0-9]+\]: __v?s(w)?printf_chk caught a buffer overflow" <<<"$out" &&
							got=fortified
					fi
				fi
				rm -f "$work"/*"$program".[iso]
				if [ "$got" = "$expected" ]; then ok "$what: $got"; else fail "$what: $got, not $expected"; fi
			done
		done
	done
done

# autoconf's classic probes, with the flags in CFLAGS and LIBS as configure
# gets them: the same results as without.
probe() { # CC CFLAGS... : a line of results
	local f header results=""
	for f in sprintf snprintf vsprintf vsnprintf swprintf vswprintf fdopen getline asprintf fopencookie; do
		header=stdio.h
		case $f in *wprintf) header=wchar.h ;; esac
		# AC_CHECK_FUNCS
		printf '#include <limits.h>\n#undef %s\nchar %s ();\nint main (void) { return %s (); }\n' \
			"$f" "$f" "$f" >"$work/probe.c"
		"$@" "$work/probe.c" -o "$work/probe" >/dev/null 2>&1 && results+="func:$f " 
		# AC_CHECK_DECLS
		printf '#include <%s>\nint main (void) {\n#ifndef %s\n (void) %s;\n#endif\n return 0; }\n' \
			"$header" "$f" "$f" >"$work/probe.c"
		"$@" "$work/probe.c" -o "$work/probe" >/dev/null 2>&1 && results+="decl:$f "
	done
	for header in stdio.h wchar.h; do
		printf '#include <%s>\n' "$header" >"$work/probe.c"
		"$@" -c "$work/probe.c" -o "$work/probe.o" >/dev/null 2>&1 && results+="header:$header "
	done
	echo "$results"
}
# (In C: with Clang's overloads, C++'s "(void) sprintf;" is ambiguous.)
for cc in "${compilers[@]}"; do
	[[ $cc == *++ ]] && continue
	base=$(probe $cc -O2)
	with=$(probe $cc -O2 -D_FORTIFY_SOURCE=2 "${fortify_cflags[@]}" "${fortify_libs[@]}" "$rpath")
	if [ "$base" = "$with" ]; then
		ok "$cc: configure probes give the same results ($(wc -w <<<"$base") found)"
	else
		fail "$cc: configure probes differ: '$base' against '$with'"
	fi
done

# C89 and C++98: the public headers, fortified or not (strict C89 has no
# swprintf, so the checked form is called).
printf '#include <ssp/ssp.h>\n#include <ssp/stdio.h>\n#include <ssp/wchar.h>\n#include <stdio.h>\n#include <wchar.h>\nint f(char *b) { return sprintf(b, "%%d", 1); }\nint g(wchar_t *b) { return __swprintf_chk(b, 4, 0, 4, L"%%d", 1); }\n' >"$work/old.in"
for std in c89 $( [ "$libc" = glibc ] && echo c++98 c++03); do
	for cc in "${preprocessors[@]}"; do
		lang=c compiler=$cc
		case $std in c++*) lang=c++ compiler=$(cxx_of "$cc") ;; esac
		for level in 0 2; do
			if $compiler -x $lang -std=$std -pedantic -Wall -Wextra -Werror -O2 -D_FORTIFY_SOURCE=$level \
				-I"$prefix/include" -fsyntax-only "$work/old.in" 2>"$work/old.log"; then
				ok "$compiler -std=$std level $level: the headers compile"
			else
				fail "$compiler -std=$std level $level: the headers do not compile"
				head -3 "$work/old.log"
			fi
		done
	done
done

# Clang: a bound that it sees to exceed the buffer is diagnosed as without
# fortification.
if [ "$libc" = glibc ]; then
	before=$failures
	printf '#include <stdio.h>\nint f(void) { char b[4]; return snprintf(b, 8, "%%d", 1); }\n' >"$work/diag.in"
	for lang in c c++; do
		for level in 0 1 2 3; do
			compiler=clang
			[ $lang = c++ ] && compiler=clang++
			if ! $compiler -x $lang -O2 -D_FORTIFY_SOURCE=$level "${fortify_cflags[@]}" -fsyntax-only \
				"$work/diag.in" 2>&1 | grep -Eq 'warning:.*(size argument is too large|will always overflow)'; then
				fail "$compiler level $level: snprintf(b4, 8, ...) is not diagnosed"
			fi
		done
	done
	[ $failures = "$before" ] &&
		ok "clang and clang++ levels 0 to 3: a bound larger than its buffer is diagnosed"
fi
echo "whole build ($libc): $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
