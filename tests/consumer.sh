#!/bin/bash
# SPDX-License-Identifier: MIT
# consumer.sh: installs the build into a temporary prefix, moves the
# installed tree elsewhere, and builds and runs a program outside the
# project against it, the example: through find_package(ssp) and through
# pkg-config, linked shared and static.
#
#   consumer.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$work/staged" >/dev/null || { echo "FAIL: install"; exit 1; }
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
libdir=$(dirname "$(find "$prefix" -name libssp.a)")

runs=$((runs + 1))
for f in include/ssp/stdio.h include/ssp/ssp.h include/ssp/bits/cdefs.h \
	include/ssp/bits/stdio.h include/ssp/fortify/stdio.h share/man/man3/__vsprintf_chk.3 \
	include/ssp/wchar.h include/ssp/bits/wchar.h include/ssp/fortify/wchar.h \
	share/man/man3/__vswprintf_chk.3 share/man/man3/__chk_fail.3; do
	[ -f "$prefix/$f" ] || fail "installed tree lacks $f"
done
for f in libssp.a libssp.so libssp.so.1 pkgconfig/ssp.pc pkgconfig/ssp-fortify.pc \
	ssp/ssp-fortify.specs ssp/ssp-fortify.cfg cmake/ssp/ssp-config.cmake \
	cmake/ssp/ssp-config-version.cmake; do
	[ -e "$libdir/$f" ] || fail "installed tree lacks ${libdir#"$prefix"/}/$f"
done
[ "$(readlink "$libdir/libssp.so")" = libssp.so.1 ] || fail "libssp.so does not link to libssp.so.1"
for name in __sprintf_chk __snprintf_chk __vsnprintf_chk; do
	[ "$(readlink "$prefix/share/man/man3/$name.3")" = __vsprintf_chk.3 ] ||
		fail "the manual has no page for $name"
done
[ "$(readlink "$prefix/share/man/man3/__swprintf_chk.3")" = __vswprintf_chk.3 ] ||
	fail "the manual has no page for __swprintf_chk"

# run WHAT PROGRAM: fits, and overflow ends by SIGABRT with the message.
run() {
	local out status
	runs=$((runs + 1))
	out=$("$2" world 2>&1)
	[ "$out" = "hello, world (12 characters)" ] || { fail "$1: printed '$out'"; return; }
	out=$("$2" 'big wide world' 2>&1)
	status=$?
	if [ $status -ne 134 ] || ! grep -q 'caught a buffer overflow' <<<"$out"; then
		fail "$1: overflow ended with status $status: $out"
		return
	fi
	echo "ok: $1"
}

for target in ssp::ssp ssp::ssp_static ssp::fortify ssp::fortify_static; do
	dir=$work/cmake-${target#ssp::}
	if cmake -S "$src/tests/consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
		-DCMAKE_BUILD_TYPE=Release -DSSP_TARGET=$target >"$dir.log" 2>&1 &&
		cmake --build "$dir" >>"$dir.log" 2>&1; then
		run "find_package, $target" "$dir/consumer"
		# Under link-time optimisation the checked calls are made after
		# the libraries were chosen: they still bind to this library.
		case $target in
		ssp::fortify) nm -D "$dir/consumer" | grep -q ' U __sprintf_chk$' ||
			fail "$target: __sprintf_chk binds elsewhere: $(nm -D "$dir/consumer" | grep _chk)" ;;
		ssp::fortify_static) nm "$dir/consumer" | grep -Eq ' [TW] __sprintf_chk$' ||
			fail "$target: __sprintf_chk is not the program's own" ;;
		esac
	else
		runs=$((runs + 1))
		fail "find_package, $target: does not build"
		cat "$dir.log"
	fi
done

export PKG_CONFIG_PATH=$libdir/pkgconfig
pc_libdir=$(pkg-config --variable=libdir ssp)
[ "$(realpath "$pc_libdir")" = "$(realpath "$libdir")" ] || fail "ssp.pc points to $pc_libdir"
# shellcheck disable=SC2046
if cc "$src/examples/checked_format.c" $(pkg-config --cflags --libs ssp) \
	-Wl,-rpath,"$pc_libdir" -o "$work/pc-shared"; then
	run "pkg-config, shared" "$work/pc-shared"
else
	fail "pkg-config, shared: does not build"
fi
# shellcheck disable=SC2046
if cc "$src/examples/checked_format.c" $(pkg-config --cflags ssp) \
	"$pc_libdir/libssp.a" -o "$work/pc-static"; then
	run "pkg-config, static" "$work/pc-static"
else
	fail "pkg-config, static: does not build"
fi

# A glibc build and a musl build installed in one prefix: each project gets
# the one for its own C library; a project of the other C library is told so
# at configure time.
if command -v musl-gcc >/dev/null; then
	if cmake -S "$src" -B "$work/musl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
		--toolchain "$src/cmake/toolchains/musl.cmake" -DBUILD_TESTING=OFF >"$work/musl.log" 2>&1 &&
		cmake --build "$work/musl-build" >>"$work/musl.log" 2>&1; then
		cmake --install "$build" --prefix "$work/both" >/dev/null
		cmake --install "$work/musl-build" --prefix "$work/both" >/dev/null
		cmake --install "$work/musl-build" --prefix "$work/musl-only" >/dev/null
		for cc in cc musl-gcc; do
			dir=$work/both-$cc
			if CC=$cc cmake -S "$src/tests/consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$work/both" \
				>"$dir.log" 2>&1 && cmake --build "$dir" >>"$dir.log" 2>&1; then
				run "one prefix, both C libraries, $cc" "$dir/consumer"
			else
				fail "one prefix, both C libraries, $cc: does not build"
				cat "$dir.log"
			fi
		done
		musl_pc=$(PKG_CONFIG_PATH=$(dirname "$(find "$work/both" -path '*musl*/pkgconfig/ssp.pc')") \
			pkg-config --variable=libc ssp)
		[ "$musl_pc" = musl ] || fail "the musl build's ssp.pc says libc=$musl_pc"
		runs=$((runs + 1))
		if cmake -S "$src/tests/consumer" -B "$work/mixed" -G Ninja \
			-DCMAKE_PREFIX_PATH="$work/musl-only" >"$work/mixed.log" 2>&1; then
			fail "a glibc project took the musl build"
		elif ! grep -q 'built for musl, the project uses glibc' "$work/mixed.log"; then
			fail "a glibc project's failure does not name the C library"
			cat "$work/mixed.log"
		else
			echo "ok: a glibc project with only a musl build fails at configure time, naming it"
		fi
	else
		fail "the musl build of the library does not build"
		cat "$work/musl.log"
	fi
fi

echo "consumer: $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
