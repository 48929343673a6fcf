#!/bin/bash
# SPDX-License-Identifier: MIT
# consumer.sh: installs the build into a temporary prefix, moves the
# installed tree elsewhere, and builds and runs a program outside the
# project against it, the example: through find_package(ssp) and through
# pkg-config, linked shared and static; the link routes that packages take,
# README's autotools row among them, as README writes it.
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
		ssp::fortify) nm -D "$dir/consumer" | grep -q ' U __sprintf_chk@LIBSSP_1\.0$' ||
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

# bound WHAT PROGRAM LINK: the checked calls bind to this library, by its
# version (shared: libssp.so.1 needed whatever --as-needed said), or are the
# program's own (static: none imported).
bound() {
	case $3 in
	shared)
		readelf -dW "$2" | grep -q 'NEEDED.*\[libssp\.so\.1\]' &&
			nm -D "$2" | grep -q ' U __sprintf_chk@LIBSSP_1\.0$' ;;
	static)
		nm "$2" | grep -Eq ' [TW] __sprintf_chk$' &&
			! nm -D "$2" | grep -Eq ' U __(v?sn?printf_chk|chk_fail)\b' ;;
	esac || { runs=$((runs + 1)); fail "$1: __sprintf_chk binds elsewhere: $(nm -D "$2" | grep _chk)"; }
}

# The link routes that packages take, each linking fortified.c (which only
# the whole build's fortification checks) at level 2 with --as-needed, with
# and without link-time optimisation: plain pkg-config, libtool (which
# splits -Wl lists and moves libraries), both with the flags after the
# objects (LIBS) and before them (LDFLAGS), Meson (-Dprefer_static for the
# static one) and CMake.  Each program is checked, bound to this library and run.
# In a static-only installation (STATIC_ONLY given) every route links
# libssp.a, and CMake has no ssp::fortify.
#   routes LIBC CC PREFIX [STATIC_ONLY]
routes() {
	local libc=$1 cc=$2 pfx=$3 only=${4:-} route link lto expect dir exe flags on ldir libs_now
	local PKG_CONFIG_PATH
	ldir=$(dirname "$(find "$pfx" -name libssp.a | head -n 1)")
	PKG_CONFIG_PATH=$ldir/pkgconfig
	export PKG_CONFIG_PATH
	local cflags libs static_libs
	read -ra cflags <<<"$(pkg-config --cflags ssp-fortify)"
	read -ra libs <<<"$(pkg-config --libs ssp-fortify)"
	read -ra static_libs <<<"$(pkg-config --variable=static_libs ssp-fortify)"
	# Meson's static route links libssp.so: it cannot pick the archive out
	# of the one -Wl argument that Libs is (static_libs or a static-only
	# installation gives it libssp.a).
	#  route      link    lto  binds
	while read -r route link lto expect; do
		if [ -n "$only" ]; then
			[ "$route/$link" = cmake/shared ] && continue
			expect=static
		fi
		dir=$work/route-$libc$only-$route-$link-$lto exe=$dir/consumer
		mkdir -p "$dir"
		flags=(-O2 -D_FORTIFY_SOURCE=2) on=false
		[ "$lto" = lto ] && flags+=(-flto) on=true
		if [ "$link" = shared ]; then libs_now=("${libs[@]}"); else libs_now=("${static_libs[@]}"); fi
		case $route in
		pkg-config)
			"$cc" "${flags[@]}" "${cflags[@]}" "$src/tests/consumer/fortified.c" \
				-Wl,--as-needed "${libs_now[@]}" -o "$exe" ;;
		ldflags)
			"$cc" "${flags[@]}" "${cflags[@]}" -Wl,--as-needed "${libs_now[@]}" \
				"$src/tests/consumer/fortified.c" -o "$exe" ;;
		libtool*)
			local before=() after=("${libs_now[@]}")
			[ "$route" = libtool-ldflags ] && before=("${libs_now[@]}") after=()
			"$cc" "${flags[@]}" "${cflags[@]}" -c "$src/tests/consumer/fortified.c" -o "$dir/fortified.o" &&
				(cd "$dir" && libtool --tag=CC --mode=link "$cc" "${flags[@]}" -Wl,--as-needed \
					"${before[@]}" -o consumer fortified.o "${after[@]}") ;;
		meson)
			CC=$cc meson setup "$dir/build" "$src/tests/consumer" -Dbuildtype=release \
				-Db_lto=$on -Dprefer_static="$([ "$link" = static ] && echo true || echo false)" &&
				ninja -C "$dir/build" && exe=$dir/build/consumer ;;
		cmake)
			CC=$cc cmake -S "$src/tests/consumer" -B "$dir/build" -G Ninja -DCMAKE_PREFIX_PATH="$pfx" \
				-DCMAKE_BUILD_TYPE=Release -DSSP_IPO=$on \
				-DSSP_TARGET="ssp::fortify$([ "$link" = static ] && echo _static)" &&
				cmake --build "$dir/build" && exe=$dir/build/consumer ;;
		esac >"$dir.log" 2>&1 || { runs=$((runs + 1)); fail "$libc$only, $route, $link, $lto: does not build"; cat "$dir.log"; continue; }
		# libtool splits the one -Wl argument into one -Wl each, in order.
		if [[ $route == libtool* && $link$only == shared ]] && ! grep '^libtool: link:' "$dir.log" |
			grep -q -- '-Wl,-L[^ ]* -Wl,--push-state -Wl,--no-as-needed -Wl,-lssp -Wl,--pop-state'; then
			runs=$((runs + 1))
			fail "$libc, $route, $lto: libtool's link is not the list split in order: $(grep '^libtool: link:' "$dir.log")"
		fi
		bound "$libc$only, $route, $link, $lto" "$exe" "$expect"
		LD_LIBRARY_PATH=$ldir run "$libc$only, $route, $link, $lto" "$exe"
	done <<'TABLE'
pkg-config shared  lto   shared
pkg-config shared  nolto shared
pkg-config static  lto   static
pkg-config static  nolto static
libtool    shared  lto   shared
libtool    shared  nolto shared
libtool    static  lto   static
libtool    static  nolto static
ldflags    shared  lto   shared
ldflags    shared  nolto shared
ldflags    static  lto   static
ldflags    static  nolto static
libtool-ldflags shared lto shared
libtool-ldflags shared nolto shared
libtool-ldflags static lto static
libtool-ldflags static nolto static
meson      shared  lto   shared
meson      shared  nolto shared
meson      static  lto   shared
meson      static  nolto shared
cmake      shared  lto   shared
cmake      shared  nolto shared
cmake      static  lto   static
cmake      static  nolto static
TABLE
}
routes glibc cc "$prefix"

# A static-only installation: pkg-config's Libs link libssp.a with the five
# names kept, so that every route finds them under link-time optimisation;
# a program built at level 0 imports none of them (it carries the five,
# which nothing calls).
if cmake -S "$src" -B "$work/static-build" -G Ninja -DBUILD_TESTING=OFF -DSSP_INSTALL_SHARED=OFF \
	>"$work/static.log" 2>&1 && cmake --build "$work/static-build" >>"$work/static.log" 2>&1 &&
	cmake --install "$work/static-build" --prefix "$work/static-only" >>"$work/static.log" 2>&1; then
	[ -z "$(find "$work/static-only" -name 'libssp.so*')" ] ||
		{ runs=$((runs + 1)); fail "the static-only installation has libssp.so"; }
	routes glibc cc "$work/static-only" " static-only"
	runs=$((runs + 1))
	# shellcheck disable=SC2046
	if cc -O2 -D_FORTIFY_SOURCE=0 -flto $(PKG_CONFIG_PATH=$(dirname "$(find "$work/static-only" -name ssp-fortify.pc)") \
		pkg-config --cflags --libs ssp-fortify) "$src/tests/consumer/fortified.c" -o "$work/level0" &&
		! nm -D "$work/level0" | grep -q ' U .*_chk\b' && [ "$("$work/level0" world)" = "hello, world (12 characters)" ]; then
		echo "ok: static-only, level 0: no checked routine imported"
	else
		fail "static-only, level 0: imports a checked routine, or does not build"
	fi
else
	runs=$((runs + 1))
	fail "the static-only installation does not build"
	cat "$work/static.log"
fi

# README's autotools row, as it is written there, given to a package's
# configure (tests/consumer/autotools) whose Makefile writes LIBS into a
# file with sed 's,@LIBS[@],$(LIBS),g', as xz-utils does: each form (shared
# and static) builds, the file has LIBS whole, the program is checked by
# this library.
#   autotools_row LIBC CC PREFIX
autotools_row() {
	local libc=$1 cc=$2 pfx=$3 row shared static form dir out status
	local PKG_CONFIG_PATH
	PKG_CONFIG_PATH=$(dirname "$(find "$pfx" -name ssp-fortify.pc)")
	export PKG_CONFIG_PATH
	row=$(grep '^| make, autotools |' "$src/README.md")
	shared=$(sed -n 's/^| make, autotools | `\([^`]*\)`.*/\1/p' <<<"$row")
	static=$(sed -n 's/.*; static: `\([^`]*\)`.*/\1/p' <<<"$row")
	if ! [[ $shared =~ ^(\./configure\ CFLAGS=\"[^\"]*\")\ [A-Z]+=\"[^\"]*\"$ ]] || [ -z "$static" ]; then
		runs=$((runs + 1))
		fail "README's autotools row is not './configure CFLAGS=\"…\" VAR=\"…\"; static: VAR=\"…\"': $row"
		return
	fi
	for form in shared static; do
		dir=$work/autotools-$libc-$form
		cp -r "$src/tests/consumer/autotools" "$dir"
		cp "$src/tests/consumer/fortified.c" "$dir"
		[ $form = static ] && shared="${BASH_REMATCH[1]} $static"
		(cd "$dir" && eval "$shared" && make CC="$cc") >"$dir.log" 2>&1 ||
			{ runs=$((runs + 1)); fail "$libc, README's autotools row, $form: does not build"; cat "$dir.log"; continue; }
		grep -qxF "Libs.private: $(sed -n 's/^LIBS = //p' "$dir/config.mk")" "$dir/consumer.pc" ||
			{ runs=$((runs + 1)); fail "$libc, README's autotools row, $form: sed wrote $(grep Libs "$dir/consumer.pc")"; }
		bound "$libc, README's autotools row, $form" "$dir/fortified" $form
		LD_LIBRARY_PATH=$(dirname "$(find "$pfx" -name libssp.a)") run "$libc, README's autotools row, $form" "$dir/fortified"
	done
}
autotools_row glibc cc "$prefix"

# Why Libs keeps its commas (README's autotools row): each form without
# them loses libssp.so somewhere, where Libs keeps it.  libtool drops
# --for-linker= from a shared library's link; pkgconf does not give the
# -Xlinker pairs as written; -u makes no reference that --as-needed keeps
# a library for.
mkdir "$work/comma-free"
printf 'int main(void) { return 0; }\n' >"$work/comma-free/empty.c"
read -ra cflags <<<"$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags ssp-fortify)"
# FORM|WHERE|EXPECTED|LIBS
while IFS='|' read -r form where expected pc_libs; do
	dir=$work/comma-free/${form%% *}-$where
	mkdir -p "$dir"
	printf 'Name: t\nDescription: t\nVersion: 1\nLibs: %s\n' "$pc_libs" >"$dir/t.pc"
	read -ra form_libs <<<"$(PKG_CONFIG_PATH=$dir pkg-config --libs t)"
	lost=false
	case $where in
	libtool)
		(cd "$dir" && libtool --tag=CC --mode=compile cc -O2 -D_FORTIFY_SOURCE=2 "${cflags[@]}" \
			-c "$src/tests/consumer/greet.c" -o greet.lo &&
			libtool --tag=CC --mode=link cc -O2 -Wl,--as-needed -rpath "$dir/lib" -o libgreet.la greet.lo \
				"${form_libs[@]}") >"$dir.log" 2>&1 &&
			! readelf -dW "$dir/.libs/libgreet.so" | grep -q 'NEEDED.*libssp' && lost=true ;;
	pkgconf)
		read -ra written <<<"$pc_libs"
		[ "${form_libs[*]}" != "${written[*]}" ] && lost=true ;;
	as-needed)
		cc "$work/comma-free/empty.c" -Wl,--as-needed "${form_libs[@]}" -o "$dir/empty" >"$dir.log" 2>&1 &&
			! readelf -dW "$dir/empty" | grep -q 'NEEDED.*libssp' && lost=true ;;
	esac
	got=kept
	$lost && got=lost
	runs=$((runs + 1))
	if [ $got = "$expected" ]; then echo "ok: Libs of $form: libssp.so $got by $where"
	else fail "Libs of $form: libssp.so $got by $where, not $expected"; fi
done <<TABLE
--for-linker= options|libtool|lost|--for-linker=--push-state --for-linker=--no-as-needed --for-linker=-L$libdir --for-linker=-lssp --for-linker=--pop-state
-Xlinker pairs|pkgconf|lost|-Xlinker --push-state -Xlinker --no-as-needed -Xlinker -L$libdir -Xlinker -lssp -Xlinker --pop-state
-u names|as-needed|lost|-u__sprintf_chk -u__chk_fail -L$libdir -lssp
the one -Wl list|libtool|kept|$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --libs ssp-fortify)
the one -Wl list|pkgconf|kept|$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --libs ssp-fortify)
the one -Wl list|as-needed|kept|$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --libs ssp-fortify)
TABLE

# A shared library linked through the flags, by the compiler, by libtool
# with link-time optimisation (as autotools packages build theirs, the flags
# in LIBS or in LDFLAGS) or by CMake (the flags in CMAKE_C_FLAGS and
# CMAKE_SHARED_LINKER_FLAGS, which alone a shared library's link takes), loaded
# by a program that is not: libc.so.6 comes before libssp.so.1 in the lookup
# order, and the library's calls bind here all the same, by their version.
export PKG_CONFIG_PATH=$libdir/pkgconfig
read -ra cflags <<<"$(pkg-config --cflags ssp-fortify)"
read -ra libs <<<"$(pkg-config --libs ssp-fortify)"
for way in cc libtool "libtool, the flags before the objects" "cmake, the flags in CMAKE_SHARED_LINKER_FLAGS"; do
	dir=$work/greet-${way//[ ,]/-}
	mkdir -p "$dir"
	case $way in
	cc)
		cc -O2 -D_FORTIFY_SOURCE=2 -fPIC -shared "${cflags[@]}" "$src/tests/consumer/greet.c" \
			-Wl,--as-needed "${libs[@]}" -o "$dir/libgreet.so" ;;
	libtool)
		(cd "$dir" && libtool --tag=CC --mode=compile cc -O2 -flto -D_FORTIFY_SOURCE=2 "${cflags[@]}" \
			-c "$src/tests/consumer/greet.c" -o greet.lo &&
			libtool --tag=CC --mode=link cc -O2 -flto -Wl,--as-needed -rpath "$dir/lib" \
				-o libgreet.la greet.lo "${libs[@]}" && cp -P .libs/libgreet.so* "$dir") ;;
	libtool,*)
		(cd "$dir" && libtool --tag=CC --mode=compile cc -O2 -flto -D_FORTIFY_SOURCE=2 "${cflags[@]}" \
			-c "$src/tests/consumer/greet.c" -o greet.lo &&
			libtool --tag=CC --mode=link cc -O2 -flto -Wl,--as-needed "${libs[@]}" -rpath "$dir/lib" \
				-o libgreet.la greet.lo && cp -P .libs/libgreet.so* "$dir") ;;
	cmake,*)
		cmake -S "$src/tests/consumer/shared" -B "$dir/build" -G Ninja \
			-DCMAKE_C_FLAGS="-O2 -D_FORTIFY_SOURCE=2 ${cflags[*]}" \
			-DCMAKE_SHARED_LINKER_FLAGS="-Wl,--as-needed ${libs[*]}" &&
			cmake --build "$dir/build" && cp "$dir/build/libgreet.so" "$dir" ;;
	esac >"$dir.log" 2>&1 &&
		cc "$src/tests/consumer/greet_main.c" -L"$dir" -lgreet -Wl,-rpath,"$dir" \
			-Wl,-rpath-link,"$libdir" -o "$dir/greet" 2>>"$dir.log" || {
		runs=$((runs + 1))
		fail "a library linked with it by $way: does not build"
		cat "$dir.log"
		continue
	}
	readelf -dW "$dir/greet" | grep -q libssp && { runs=$((runs + 1)); fail "the program loading libgreet.so needs libssp.so.1 itself"; }
	# libtool's link of a shared library: the list split in order, after
	# the library's objects.
	[[ $way == cc || $way == cmake* ]] || grep '^libtool: link: .* -shared ' "$dir.log" |
		grep -q -- 'greet\.o .*-Wl,-L[^ ]* -Wl,--push-state -Wl,--no-as-needed -Wl,-lssp -Wl,--pop-state' ||
		{ runs=$((runs + 1)); fail "libtool's link of libgreet.so, $way: $(grep '^libtool: link: .* -shared ' "$dir.log")"; }
	bound "a library linked with it by $way" "$dir/libgreet.so" shared
	LD_LIBRARY_PATH=$libdir run "a library linked with it by $way, in a program that is not" "$dir/greet"
done

# A plugin with libssp.a inside, loaded with dlopen: with the archive's
# names kept local (--exclude-libs) its calls reach the copies inside, not
# the C library's routines, which come first in the scope.
read -ra static_libs <<<"$(pkg-config --variable=static_libs ssp-fortify)"
if cc -O2 -D_FORTIFY_SOURCE=2 -fPIC -shared "${cflags[@]}" "$src/tests/consumer/greet.c" \
	"${static_libs[@]}" -Wl,--exclude-libs,libssp.a -o "$work/plugin.so" &&
	cc "$src/tests/consumer/greet_loader.c" -ldl -o "$work/greet_loader"; then
	printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$work/greet_loader" "$work/plugin.so" >"$work/plugin"
	chmod +x "$work/plugin"
	nm -D "$work/plugin.so" | grep -Eq '__(v?sn?printf_chk|chk_fail)\b' && { runs=$((runs + 1)); fail "the plugin exports or imports a checked routine"; }
	run "a plugin with libssp.a inside, loaded with dlopen" "$work/plugin"
else
	runs=$((runs + 1))
	fail "a plugin with libssp.a inside: does not build"
fi

# A program linked before the version existed, against an unversioned
# libssp.so.1 (made here from libssp.a), runs with this one: its unversioned
# references bind to the versioned definitions.
mkdir "$work/unversioned"
# shellcheck disable=SC2046
if cc -shared -Wl,--whole-archive "$libdir/libssp.a" -Wl,--no-whole-archive -Wl,-soname,libssp.so.1 \
	-o "$work/unversioned/libssp.so" &&
	cc -O2 -D_FORTIFY_SOURCE=2 $(pkg-config --cflags ssp-fortify) "$src/tests/consumer/fortified.c" \
		-L"$work/unversioned" -lssp -o "$work/unversioned/consumer"; then
	nm -D "$work/unversioned/consumer" | grep -q ' U __sprintf_chk$' || {
		runs=$((runs + 1))
		fail "the stand-in's reference is versioned: $(nm -D "$work/unversioned/consumer" | grep _chk)"
	}
	LD_LIBRARY_PATH=$libdir run "a program linked against an unversioned build" "$work/unversioned/consumer"
else
	runs=$((runs + 1))
	fail "a program linked against an unversioned build: does not build"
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
		routes musl musl-gcc "$work/musl-only"
		autotools_row musl musl-gcc "$work/musl-only"
		musl_pc=$(PKG_CONFIG_PATH=$(dirname "$(find "$work/both" -path '*musl*/pkgconfig/ssp.pc')") \
			pkg-config --variable=libc ssp)
		[ "$musl_pc" = musl ] || fail "the musl build's ssp.pc says libc=$musl_pc"
		# The two builds share only the manual and documents, the same for
		# both: headers too are each build's own, where its compilers look.
		runs=$((runs + 1))
		both=$(comm -12 <(cd "$prefix" && find . ! -type d | sort) \
			<(cd "$work/musl-only" && find . ! -type d | sort) | grep -v '^\./share/')
		if [ -z "$both" ]; then
			echo "ok: one prefix, both C libraries: no file but share/'s is both builds'"
		else
			fail "one prefix, both C libraries: both builds install $(tr '\n' ' ' <<<"$both")"
		fi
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

	# musl as the build's own C library, configured by a toolchain file
	# that names only the compilers (a distribution's, or CC=musl-gcc): it
	# says musl everywhere, lies where GNUInstallDirs puts a system's
	# libraries (lib/, the CMake package ssp), and musl projects find it.
	printf '#!/bin/sh\nexec g++ -specs=%s "$@"\n' \
		"/usr/lib/$(uname -m)-linux-musl/musl-gcc.specs" >"$work/musl-g++"
	chmod +x "$work/musl-g++"
	printf 'set(CMAKE_C_COMPILER musl-gcc)\nset(CMAKE_CXX_COMPILER %s)\n' "$work/musl-g++" \
		>"$work/musl-compilers.cmake"
	own=$work/by-compilers
	# run_musl WHAT PROGRAM: run, once its interpreter is musl's.
	run_musl() {
		if readelf -l "$2" | grep -q 'interpreter: /lib/ld-musl-'; then
			run "$@"
		else
			runs=$((runs + 1))
			fail "$1: not a musl program"
		fi
	}
	if cmake -S "$src" -B "$work/musl-own-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
		--toolchain "$work/musl-compilers.cmake" -DBUILD_TESTING=OFF >"$work/musl-own.log" 2>&1 &&
		cmake --build "$work/musl-own-build" >>"$work/musl-own.log" 2>&1 &&
		cmake --install "$work/musl-own-build" --prefix "$own" >>"$work/musl-own.log" 2>&1; then
		runs=$((runs + 1))
		if [ -e "$own/lib/libssp.so.1" ] && [ -e "$own/lib/cmake/ssp/ssp-config.cmake" ] &&
			! find "$own" -name '*musl*' | grep -q .; then
			echo "ok: the musl build by its compilers alone lies in lib/, CMake package ssp"
		else
			fail "the musl build by its compilers alone is laid out as: $(cd "$own" && find . -name 'libssp.so*' -o -name 'ssp*config.cmake' | tr '\n' ' ')"
		fi
		readelf -d "$own/lib/libssp.so.1" | grep -q 'NEEDED.*\[libc\.so\]' ||
			fail "the musl build's libssp.so.1 needs: $(readelf -d "$own/lib/libssp.so.1" | grep NEEDED)"
		for pc in ssp ssp-fortify; do
			pc_libc=$(PKG_CONFIG_PATH=$own/lib/pkgconfig pkg-config --variable=libc $pc)
			[ "$pc_libc" = musl ] || fail "the musl build's $pc.pc says libc=$pc_libc"
		done
		dir=$work/musl-own-cmake
		if CC=musl-gcc cmake -S "$src/tests/consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$own" \
			>"$dir.log" 2>&1 && cmake --build "$dir" >>"$dir.log" 2>&1; then
			run_musl "the musl build by its compilers alone, find_package from musl" "$dir/consumer"
		else
			runs=$((runs + 1))
			fail "the musl build by its compilers alone, find_package from musl: does not build"
			cat "$dir.log"
		fi
		# shellcheck disable=SC2046
		if musl-gcc "$src/examples/checked_format.c" \
			$(PKG_CONFIG_PATH=$own/lib/pkgconfig pkg-config --cflags --libs ssp) \
			-Wl,-rpath,"$own/lib" -o "$work/musl-own-pc"; then
			run_musl "the musl build by its compilers alone, pkg-config from musl" "$work/musl-own-pc"
		else
			runs=$((runs + 1))
			fail "the musl build by its compilers alone, pkg-config from musl: does not build"
		fi
	else
		runs=$((runs + 1))
		fail "the musl build by its compilers alone does not build"
		cat "$work/musl-own.log"
	fi
	# A C compiler for musl and a C++ compiler for glibc make no build.
	runs=$((runs + 1))
	if CC=musl-gcc CXX=g++ cmake -S "$src" -B "$work/two-libcs" -G Ninja -DBUILD_TESTING=OFF \
		>"$work/two-libcs.log" 2>&1; then
		fail "a C compiler for musl and a C++ compiler for glibc configure a build"
	elif grep -q 'C compiler builds against musl, the C++' "$work/two-libcs.log"; then
		echo "ok: a C compiler for musl and a C++ compiler for glibc are refused, naming both"
	else
		fail "compilers for two C libraries: $(cat "$work/two-libcs.log")"
	fi
else
	echo "skipped: the musl builds (musl-gcc not found)"
fi

echo "consumer: $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
