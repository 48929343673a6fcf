#!/bin/bash
# SPDX-License-Identifier: MIT
# usr_layout.sh: a glibc build and a musl build (SSP_SECOND_LIBC) of the
# library, both configured for /usr and installed into one staged root,
# which a private mount namespace lays over the real /usr (an overlay, the
# real /usr below).  The two share no file outside /usr/share.  There, for
# each C library's compilers (glibc: gcc and clang; musl: musl-gcc and
# Clang on musl's headers):
#  - <ssp/stdio.h>, <ssp/wchar.h> and <ssp/ssp.h> are found by the
#    compiler's default search, with no -I, and they, the C library headers
#    they include and everything else read come from that C library's
#    directories, never from the other one's; so do ssp-fortify's <stdio.h>
#    and <wchar.h>, whose #include_next reaches that C library's own;
#  - the example, built through the ssp pkg-config module (the musl one on
#    PKG_CONFIG_PATH) and through find_package(ssp) with no prefix given,
#    and a plain sprintf at -O2 -D_FORTIFY_SOURCE=2 through ssp-fortify
#    (alone and with ssp), the GCC specs (also with -save-temps), the Clang
#    configuration file and ssp::fortify, read the same headers (the
#    fortifying ones' #include_next reaching that C library's <stdio.h>),
#    have that C library's dynamic linker, load that build's libssp.so.1
#    from /usr, print what fits and end an overflow in this library's line.
# It needs root, mount namespaces and overlays: elsewhere it is skipped,
# under CI (CI=true) it fails.
#
#   usr_layout.sh SOURCE_DIR
#   usr_layout.sh --inside WORK SOURCE_DIR   (itself, in the namespace)
set -u

cannot() {
	if [ "${CI:-}" = true ]; then
		echo "FAIL: $* (required under CI)"
		exit 1
	fi
	echo "skipped: $*"
	exit 0
}

if [ "$1" != --inside ]; then
	src=$1 failed=0
	[ "$(id -u)" = 0 ] || cannot "needs root for a mount namespace over /usr"
	work=$(mktemp -d /tmp/usr_layout.XXXXXX)
	trap 'rm -rf "$work"' EXIT
	mkdir "$work/empty"
	unshare -m --propagation private mount -t overlay overlay -o "lowerdir=$work/empty:/usr" /usr \
		2>"$work/mount.log" || cannot "no overlay over /usr in a mount namespace: $(cat "$work/mount.log")"
	# The two builds, configured for /usr as a distribution configures them.
	for libc in glibc musl; do
		how=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
		[ $libc = musl ] && how=(--toolchain "$src/cmake/toolchains/musl.cmake")
		if ! { cmake -S "$src" -B "$work/$libc" -G Ninja -DCMAKE_BUILD_TYPE=Release \
			-DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr "${how[@]}" &&
			cmake --build "$work/$libc" &&
			DESTDIR=$work/root cmake --install "$work/$libc"; } >"$work/$libc.log" 2>&1; then
			echo "FAIL: the $libc build for /usr does not build or install"
			cat "$work/$libc.log"
			exit 1
		fi
	done
	# The two share only the manual and documents, which are the same for
	# both: a file that both install is one that two packages of a
	# distribution cannot each own.
	both=$(sort "$work/glibc/install_manifest.txt" "$work/musl/install_manifest.txt" | uniq -d |
		grep -v '^/usr/share/')
	if [ -z "$both" ]; then
		echo "ok: the two installations share no file outside /usr/share"
	else
		echo "FAIL: both installations install $(tr '\n' ' ' <<<"$both")"
		failed=1
	fi
	unshare -m --propagation private bash "$0" --inside "$work" "$src" || failed=1
	exit $failed
fi

work=$2 src=$3
mount -t overlay overlay -o "lowerdir=$work/root/usr:/usr" /usr || { echo "FAIL: no overlay over /usr"; exit 1; }
failures=0 runs=0
ok() { runs=$((runs + 1)); echo "ok: $*"; }
fail() { runs=$((runs + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

arch=$(uname -m)
gnu=$(gcc -print-multiarch)
musl_inc=/usr/include/$arch-linux-musl musl_lib=/usr/lib/$arch-linux-musl
# Clang on musl's headers, crt files and libc, as the musl build's users
# drive it (a compiler of its own, for CMake too): musl's directory is its
# default search, after the directories given, ahead of Clang's own.
mkdir "$work/bin"
cat >"$work/bin/clang-musl" <<END
#!/bin/bash
first=(-nostdlib -Wl,-dynamic-linker,/lib/ld-musl-$arch.so.1 $musl_lib/Scrt1.o $musl_lib/crti.o)
last=(-L$musl_lib -lc $(gcc -print-libgcc-file-name) $musl_lib/crtn.o)
for a; do case \$a in -c | -E | -M | -MM) first=() last=() ;; esac; done
exec clang --target=$arch-linux-musl -nostdinc "\${first[@]}" "\$@" -isystem $musl_inc \\
	-isystem $(clang -print-resource-dir)/include "\${last[@]}"
END
chmod +x "$work/bin/clang-musl"

# Each C library: where its own headers and libraries lie, its dynamic
# linker and the pkg-config path that finds its modules.
declare -A inc lib interp pcpath
inc[glibc]=/usr/include lib[glibc]=/usr/lib/$gnu
interp[glibc]=$(readelf -l /bin/sh | sed -n 's/.*interpreter: \(.*\)\]/\1/p')
pcpath[glibc]=""
inc[musl]=$musl_inc lib[musl]=$musl_lib interp[musl]=/lib/ld-musl-$arch.so.1
pcpath[musl]=$musl_lib/pkgconfig
# foreign LIBC: of the header paths on standard input, those of the other
# C library (musl's directory for glibc; for musl, the rest of the system's
# include directories); the compilers' own headers are neither's.
foreign() {
	if [ "$1" = glibc ]; then
		grep "^$musl_inc/"
	else
		grep -E '^/usr/(local/)?include/' | grep -v "^$musl_inc/"
	fi
}

# headers WHAT LIBC FILE WANT...: the headers that the compilation logged
# in FILE (-H) read, each WANT among them (a path), none of the other
# C library's.
headers() {
	local what=$1 libc=$2 log=$3 read_ w bad
	shift 3
	read_=$(sed -n 's/^\.\+ //p' "$log" | xargs -r -d '\n' realpath -m | sort -u)
	for w; do
		grep -qxF "$w" <<<"$read_" || { fail "$what: does not read $w (reads: $(grep -E 'stdio|ssp' <<<"$read_" | tr '\n' ' '))"; return 1; }
	done
	bad=$(foreign $libc <<<"$read_")
	[ -z "$bad" ] || { fail "$what: reads the other C library's headers: $(head -3 <<<"$bad" | tr '\n' ' ')"; return 1; }
	ok "$what: reads $* and nothing of the other C library's"
}

# runs WHAT LIBC EXE ROUTINE: the program has the C library's dynamic
# linker, loads that build's libssp.so.1 from /usr, prints what fits and
# ends an overflow by ROUTINE in this library's line.
runs() {
	local what=$1 libc=$2 exe=$3 routine=$4 got loaded out status
	got=$(readelf -l "$exe" | sed -n 's/.*interpreter: \(.*\)\]/\1/p')
	[ "$got" = "${interp[$libc]}" ] || { fail "$what: its dynamic linker is $got"; return; }
	loaded=$("${interp[$libc]}" --list "$exe" 2>&1 | sed -n 's/^[[:space:]]*libssp\.so\.1 => \([^ ]*\) .*/\1/p')
	[ -n "$loaded" ] && [ "$(realpath "$(dirname "$loaded")")" = "${lib[$libc]}" ] ||
		{ fail "$what: loads libssp.so.1 from '$loaded', not ${lib[$libc]}"; return; }
	out=$("$exe" world 2>&1)
	[ "$out" = "hello, world (12 characters)" ] || { fail "$what: printed '$out'"; return; }
	out=$("$exe" 'big wide world' 2>&1)
	status=$?
	if [ $status -ne 134 ] || ! grep -Eq "^ssp: ${exe##*/}\[[0-9]+\]: $routine caught a buffer overflow" <<<"$out"; then
		fail "$what: the overflow ended with status $status: $out"
		return
	fi
	ok "$what: $libc's dynamic linker, $loaded, the overflow ends in this library's line"
}

# The compilers of each C library: NAME|LIBC|COMMAND.
compilers=("gcc|glibc|gcc" "clang|glibc|clang" "musl-gcc|musl|musl-gcc" "Clang on musl|musl|$work/bin/clang-musl")
example=$src/examples/checked_format.c fortified=$src/tests/consumer/fortified.c
n=0
for entry in "${compilers[@]}"; do
	IFS='|' read -r name libc cc <<<"$entry"
	own=${inc[$libc]}
	PKG_CONFIG_PATH=${pcpath[$libc]}
	export PKG_CONFIG_PATH

	# The headers by the compiler's default search.
	printf '#include <stdio.h>\n#include <wchar.h>\n#include <ssp/stdio.h>\n#include <ssp/wchar.h>\n#include <ssp/ssp.h>\n' \
		>"$work/plain.c"
	if "$cc" -O2 -D_FORTIFY_SOURCE=2 -H -c "$work/plain.c" -o "$work/plain.o" 2>"$work/plain.log"; then
		headers "$name, no -I" $libc "$work/plain.log" "$own/ssp/stdio.h" "$own/ssp/wchar.h" \
			"$own/ssp/ssp.h" "$own/stdio.h" "$own/wchar.h"
	else
		fail "$name, no -I: <ssp/stdio.h> is not found: $(grep -m1 error "$work/plain.log")"
	fi
	# Both fortifying headers, each reaching its C library's own.
	printf '#include <stdio.h>\n#include <wchar.h>\n' >"$work/both.c"
	read -r -a cflags <<<"$(pkg-config --cflags ssp-fortify)"
	if "$cc" -O2 -D_FORTIFY_SOURCE=2 "${cflags[@]}" -H -c "$work/both.c" -o "$work/both.o" 2>"$work/both.log"; then
		headers "$name, ssp-fortify, <stdio.h> and <wchar.h>" $libc "$work/both.log" \
			"$own/ssp/fortify/stdio.h" "$own/ssp/fortify/wchar.h" "$own/stdio.h" "$own/wchar.h"
	else
		fail "$name, ssp-fortify, <stdio.h> and <wchar.h>: does not compile: $(grep -m1 error "$work/both.log")"
	fi

	# ROUTE|SOURCE|COMPILE FLAGS|LINK FLAGS|ROUTINE|HEADERS READ
	fortify=(-O2 -D_FORTIFY_SOURCE=2)
	specs=${lib[$libc]}/ssp/ssp-fortify.specs cfg=${lib[$libc]}/ssp/ssp-fortify.cfg
	routes=("pkg-config ssp|$example|$(pkg-config --cflags ssp)|$(pkg-config --libs ssp)|__vsprintf_chk|$own/ssp/stdio.h $own/stdio.h"
		"pkg-config ssp-fortify|$fortified|${fortify[*]} $(pkg-config --cflags ssp-fortify)|$(pkg-config --libs ssp-fortify)|__v?sprintf_chk|$own/ssp/fortify/stdio.h $own/stdio.h"
		"pkg-config ssp ssp-fortify|$fortified|${fortify[*]} $(pkg-config --cflags ssp ssp-fortify)|$(pkg-config --libs ssp-fortify)|__v?sprintf_chk|$own/ssp/fortify/stdio.h $own/stdio.h")
	case $cc in
	*gcc) routes+=("the GCC specs|$fortified|${fortify[*]} -specs=$specs|-specs=$specs|__v?sprintf_chk|$own/ssp/fortify/stdio.h $own/stdio.h"
		"the GCC specs, -save-temps|$fortified|${fortify[*]} -specs=$specs -save-temps=obj|-specs=$specs|__v?sprintf_chk|$own/ssp/fortify/stdio.h $own/stdio.h") ;;
	*) routes+=("the Clang configuration|$fortified|${fortify[*]} --config $cfg|--config $cfg|__v?sprintf_chk|$own/ssp/fortify/stdio.h $own/stdio.h") ;;
	esac
	for route in "${routes[@]}"; do
		IFS='|' read -r how source cflags libs routine want <<<"$route"
		read -r -a cflags <<<"$cflags"
		read -r -a libs <<<"$libs"
		read -r -a want <<<"$want"
		n=$((n + 1)) dir=$work/$n
		mkdir "$dir"
		if "$cc" "${cflags[@]}" -H -c "$source" -o "$dir/consumer.o" 2>"$dir/cc.log" &&
			"$cc" "${fortify[@]}" "$dir/consumer.o" "${libs[@]}" -o "$dir/consumer" 2>>"$dir/cc.log"; then
			headers "$name, $how" $libc "$dir/cc.log" "${want[@]}" &&
				runs "$name, $how" $libc "$dir/consumer" "$routine"
		else
			fail "$name, $how: does not build: $(grep -m1 error "$dir/cc.log")"
		fi
	done

	# find_package(ssp), with nothing but the compiler given.
	for target in ssp::ssp ssp::fortify; do
		n=$((n + 1)) dir=$work/$n
		routine=__vsprintf_chk want=("$own/ssp/stdio.h" "$own/stdio.h")
		[ $target = ssp::fortify ] && routine='__v?sprintf_chk' want=("$own/ssp/fortify/stdio.h" "$own/stdio.h")
		if CC=$cc cmake -S "$src/tests/consumer" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
			-DCMAKE_C_FLAGS=-H -DSSP_TARGET=$target -DSSP_IPO=OFF >"$dir.log" 2>&1 &&
			cmake --build "$dir" -v >>"$dir.log" 2>&1; then
			headers "$name, find_package, $target" $libc "$dir.log" "${want[@]}" &&
				runs "$name, find_package, $target" $libc "$dir/consumer" "$routine"
		else
			fail "$name, find_package, $target: does not build: $(grep -m1 -iE 'error|built for' "$dir.log")"
		fi
	done
done
echo "$runs checks, $failures failures"
[ "$failures" -eq 0 ]
