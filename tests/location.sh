#!/bin/bash
# SPDX-License-Identifier: MIT
# location.sh: where __chk_fail's line says the overflow was caught, for
# each checked routine and a direct __chk_fail call, from the program, from
# a shared library it is linked with and from one it loads, in a PIE and in
# a fixed-address program, with libssp.so and with libssp.a: the routine,
# the module (the file the call is in), an offset that addr2line turns into
# the source line of the call, the build-id that readelf shows, and no
# address of a randomized module (against the process's own map).  Where it
# can be made, a mount namespace without /proc: a line without location;
# a fortified program, stripped, traced from its line by its unstripped
# copy; each formatter called by name through ssp/fortify/ by each compiler
# and language of the C library (Clang's variadic overloads included),
# traced by addr2line -f -i to the call's own line and function, the line
# naming the routine of the call; a program that Clang built with the
# overloads of 1.1, still bound to the routines they call.  Beside a file
# mapped at a crafted path that fakes map lines, the real module; from a
# path of over 256 bytes, its tail; every run ends by SIGABRT.
# The programs carry DWARF 4: binutils 2.40's addr2line names the including
# file, not the header, for a line of DWARF 5 in a header (the line number
# is right).
#
#   location.sh SOURCE_DIR libssp.so libssp.a ADDR2LINE READELF CC ["EMULATOR [ARGS...]"]
set -u
src=$1 shared=$2 static=$3 addr2line=$4 readelf=$5
read -r -a cc <<<"$6"
runner=()
[ $# -ge 7 ] && read -r -a runner <<<"$7"
fixture=$src/tests/location
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The source line of ROUTINE's call in the fixture.
call_line() { grep -n "CALL $1 \*/" "$fixture/overflow.h" | cut -d: -f1; }

# Whether the number HEX lies in a mapping of the map MAPS.
mapped() {
	local start end _
	while IFS='- ' read -r start end _; do
		((16#$1 >= 16#$start && 16#$1 < 16#$end)) && return 0
	done <"$2"
	return 1
}

# The module's path as the line shows it: whole up to 256 bytes, else
# "..." and its last 253.
shown() {
	local LC_ALL=C
	if [ ${#1} -le 256 ]; then echo "$1"; else echo "...${1: -253}"; fi
}

# check WHAT DIR ROUTINE WHERE MODULE [MAIN [ARGS...]]: the line of MAIN
# (DIR/main) with ARGS after its own, and its end by SIGABRT.
check() {
	local what=$1 dir=$2 routine=$3 where=$4 module out line status main=${6:-$2/main}
	runs=$((runs + 1))
	out=$("${runner[@]}" "$main" "$routine" "$where" "$dir/maps" "${@:7}" 2>&1 >/dev/null)
	status=$?
	line=$(grep '^ssp: ' <<<"$out")
	local name="__${routine}_chk"
	[ "$routine" = chk_fail ] && name="a checked call"
	local re="^ssp: ${main##*/}\[[0-9]+\]: $name caught a buffer overflow at (.+)\+0x([0-9a-f]+)( \(build-id ([0-9a-f]+)\))?; aborting$"
	if ! [[ $line =~ $re ]]; then
		fail "$what: the line: $out (status $status)"
		return
	fi
	[ "$status" -eq $((128 + 6)) ] || { fail "$what: ended with status $status, not by SIGABRT"; return; }
	local got_module=${BASH_REMATCH[1]} offset=${BASH_REMATCH[2]} id=${BASH_REMATCH[4]}
	module=$(realpath "$5")
	[ "$got_module" = "$(shown "$module")" ] || { fail "$what: module $got_module, not $(shown "$module")"; return; }
	local source
	source=$("$addr2line" -e "$module" "0x$offset" | sed 's/ (discriminator [0-9]*)$//')
	[ "${source##*/}" = "overflow.h:$(call_line "$routine")" ] ||
		{ fail "$what: addr2line -e $module 0x$offset: $source, not overflow.h:$(call_line "$routine")"; return; }
	local want_id
	want_id=$("$readelf" -n "$module" | sed -n 's/.*Build ID: *//p')
	# None where the module has none (musl-gcc links without one).
	[ "$id" = "$want_id" ] || { fail "$what: build-id '$id', not '$want_id'"; return; }
	if "$readelf" -hW "$module" | grep -q 'Type: *DYN' && mapped "$offset" "$dir/maps"; then
		fail "$what: 0x$offset is an address in the process's map"
		return
	fi
	echo "ok: $what: $name at ${got_module##*/}+0x$offset, $source"
}

for linkage in shared static; do
	if [ "$linkage" = shared ]; then
		ssp=(-L"$(dirname "$shared")" -lssp -Wl,-rpath,"$(dirname "$shared")") label=libssp.so
	else
		ssp=("$static") label=libssp.a
	fi
	for kind in pie fixed; do
		dir=$work/$linkage-$kind
		mkdir -p "$dir"
		flags=(-fPIE -pie)
		[ "$kind" = fixed ] && flags=(-fno-PIE -no-pie)
		for lib in linked loaded; do
			"${cc[@]}" -g -gdwarf-4 -O0 -fno-builtin -fPIC -shared -I"$src/include" \
				"$fixture/lib.c" -o "$dir/lib$lib.so" "${ssp[@]}" ||
				{ fail "$linkage $kind: lib$lib.so does not build"; continue 2; }
		done
		"${cc[@]}" -g -gdwarf-4 -O0 -fno-builtin "${flags[@]}" -I"$src/include" \
			-DLOADED="\"$dir/libloaded.so\"" "$fixture/main.c" -o "$dir/main" \
			"$dir/liblinked.so" -Wl,-rpath,"$dir" "${ssp[@]}" -ldl ||
			{ fail "$linkage $kind: the program does not build"; continue; }
		for where in main lib dlopen; do
			module=$dir/main
			[ "$where" = lib ] && module=$dir/liblinked.so
			[ "$where" = dlopen ] && module=$dir/libloaded.so
			for routine in sprintf vsprintf snprintf vsnprintf swprintf vswprintf chk_fail; do
				check "$label, ${kind/fixed/fixed-address} program, $where, $routine" \
					"$dir" "$routine" "$where" "$module"
			done
		done
		# A file mapped at a crafted path of about 2000 bytes whose text from
		# column 1023 of its line on reads as a mapping of every address from
		# 0x400000 (a fixed-address program's place) or from 0x1000 on: the
		# line names the real library, at its offset.
		for start in 400000 1000; do
			mkdir -p "$dir/crafted-$start"
			check "$label, ${kind/fixed/fixed-address} program, lib, sprintf, beside a file whose crafted path fakes a mapping from 0x$start" \
				"$dir" sprintf lib "$dir/liblinked.so" "$dir/main" "$dir/crafted-$start" "$start"
		done
		# A library loaded from a path of over 256 bytes: its tail, the file's
		# name, behind "...".
		long=$dir/$(printf "%0200d" 0 | tr 0 l)/$(printf "%0200d" 0 | tr 0 m)
		mkdir -p "$long" && cp "$dir/libloaded.so" "$long/libloaded.so" &&
			"${cc[@]}" -g -gdwarf-4 -O0 -fno-builtin "${flags[@]}" -I"$src/include" \
				-DLOADED="\"$long/libloaded.so\"" "$fixture/main.c" -o "$dir/main-long" \
				"$dir/liblinked.so" -Wl,-rpath,"$dir" "${ssp[@]}" -ldl ||
			{ fail "$linkage $kind: the program of the long path does not build"; continue; }
		check "$label, ${kind/fixed/fixed-address} program, dlopen from a path of $(realpath "$long/libloaded.so" | tr -d "\n" | wc -c) bytes, sprintf" \
			"$dir" sprintf dlopen "$long/libloaded.so" "$dir/main-long"
	done
done

if [ ${#runner[@]} -eq 0 ]; then
	# A fortified program, stripped: its line alone, with the unstripped copy
	# (addr2line -i: the call is inlined from the fortifying header, and the
	# program's own line is the outermost).
	dir=$work/fortified
	mkdir -p "$dir"
	runs=$((runs + 1))
	if "${cc[@]}" -O2 -g -gdwarf-4 -D_FORTIFY_SOURCE=2 -isystem "$src/include/ssp/fortify" \
		"$fixture/fortified.c" -o "$dir/fortified.debug" \
		-L"$(dirname "$shared")" -lssp -Wl,-rpath,"$(dirname "$shared")"; then
		strip -o "$dir/fortified" "$dir/fortified.debug"
		line=$("$dir/fortified" 'far too long' 2>&1 >/dev/null)
		re='__sprintf_chk caught a buffer overflow at ([^ ]+)\+0x([0-9a-f]+)( \(build-id ([0-9a-f]+)\))?;'
		want=fortified.c:$(grep -n 'CALL fortified \*/' "$fixture/fortified.c" | cut -d: -f1)
		if [[ $line =~ $re ]] && [ "${BASH_REMATCH[1]}" = "$dir/fortified" ] &&
			[ "$("$addr2line" -i -e "$dir/fortified.debug" "0x${BASH_REMATCH[2]}" | tail -n 1 | sed 's/.*\///; s/ (.*//')" = "$want" ] &&
			[ "${BASH_REMATCH[4]}" = "$("$readelf" -n "$dir/fortified" | sed -n 's/.*Build ID: *//p')" ]; then
			echo "ok: a fortified program, stripped, traced to $want by its unstripped copy from the line: $line"
		else
			fail "a fortified program, stripped: $line"
		fi
	else
		fail "a fortified program does not build"
	fi
	# Each formatter called by name through the fortifying directory, by
	# each compiler and language on this C library: the line names the
	# routine of the program's call, and addr2line -f -i on its offset the
	# call's own line and function, the outermost of the inlined frames
	# (a v form's overload is inlined into it; Clang's variadic overloads
	# are not, and hand on their own return address).
	musl=/usr/lib/$(uname -m)-linux-musl
	clang_musl() { # -isystem DIR ARGS: DIR ahead of musl's headers
		clang -nostdinc "$1" "$2" -isystem "/usr/include/$(uname -m)-linux-musl" \
			-isystem "$(clang -print-resource-dir)/include" -nostdlib \
			-Wl,-dynamic-linker,"/lib/ld-musl-$(uname -m).so.1" \
			"$musl/Scrt1.o" "$musl/crti.o" "${@:3}" -L"$musl" -lc \
			"$(gcc -print-libgcc-file-name)" "$musl/crtn.o"
	}
	if "$readelf" -dW "$shared" | grep -q 'NEEDED.*\[libc\.so\.6\]'; then
		compilers=("gcc:gcc -x c" "g++:g++ -x c++" "clang:clang -x c" "clang++:clang++ -x c++")
	else
		compilers=("musl-gcc:musl-gcc -x c" "clang:clang_musl -x c")
	fi
	for compiler in "${compilers[@]}"; do
		name=${compiler%%:*}
		read -r -a compile <<<"${compiler#*:}"
		dir=$work/calls-$name
		mkdir -p "$dir"
		if ! "${compile[0]}" -isystem "$src/include/ssp/fortify" "${compile[@]:1}" \
			-O2 -g -gdwarf-4 -D_FORTIFY_SOURCE=2 "$fixture/calls.c" -x none -o "$dir/calls" \
			-L"$(dirname "$shared")" -lssp -Wl,-rpath,"$(dirname "$shared")"; then
			runs=$((runs + 1))
			fail "$name: calls.c does not build"
			continue
		fi
		for routine in sprintf snprintf swprintf vsprintf vsnprintf vswprintf; do
			runs=$((runs + 1))
			what="$name, through ssp/fortify/, $routine"
			line=$("$dir/calls" "$routine" 2>&1 >/dev/null)
			re="^ssp: calls\[[0-9]+\]: (__[a-z]+_chk) caught a buffer overflow at ([^ ]+)\+0x([0-9a-f]+)( \(build-id [0-9a-f]+\))?; aborting$"
			if ! [[ $line =~ $re ]]; then
				fail "$what: the line: $line"
				continue
			fi
			got=${BASH_REMATCH[1]} module=${BASH_REMATCH[2]} offset=${BASH_REMATCH[3]}
			want=calls.c:$(grep -n "CALL $routine \*/" "$fixture/calls.c" | cut -d: -f1)
			# The outermost frame: its function (without C++'s parameters,
			# nor the suffix of a clone GCC made, .constprop.0, which LLVM's
			# addr2line names), then its file and line.
			frames=$("$addr2line" -f -i -C -e "$dir/calls" "0x$offset" | sed 's/ (discriminator [0-9]*)$//')
			function=$(tail -n 2 <<<"$frames" | head -n 1) source=$(tail -n 1 <<<"$frames")
			function=${function%%(*} function=${function%%.*}
			if [ "$got" != "__${routine}_chk" ]; then
				fail "$what: the line names $got, not __${routine}_chk: $line"
			elif [ "$module" != "$dir/calls" ]; then
				fail "$what: module $module, not $dir/calls"
			elif [ "${source##*/}" != "$want" ] || [ "$function" != "call_$routine" ]; then
				fail "$what: addr2line -f -i on 0x$offset: $(tr '\n' ' ' <<<"$frames"), not call_$routine at $want"
			else
				echo "ok: $what: $got at calls+0x$offset, call_$routine at $want"
			fi
		done
		# A program that Clang built with the overloads of 1.1, which call
		# the va_list routines: it still binds to them at their versions,
		# and its overflows end here, named as they were.
		[[ $name == clang* ]] || continue
		runs=$((runs + 1))
		what="$name, the overloads of 1.1"
		if ! "${compile[0]}" -isystem "$src/include" "${compile[@]:1}" -DOVERLOADS_1_1 -O2 \
			"$fixture/calls.c" -x none -o "$dir/calls-1.1" \
			-L"$(dirname "$shared")" -lssp -Wl,-rpath,"$(dirname "$shared")"; then
			fail "$what: calls.c does not build"
			continue
		fi
		imports=$("$readelf" --dyn-syms -W "$dir/calls-1.1" | grep -o '__[a-z_]*_chk[a-z_]*@[A-Z_0-9.]*' | sort -u | tr '\n' ' ')
		want_imports="__vsnprintf_chk@LIBSSP_1.0 __vsprintf_chk@LIBSSP_1.0 __vswprintf_chk@LIBSSP_1.1 "
		[ "$imports" = "$want_imports" ] || fail "$what: imports $imports, not $want_imports"
		for routine in sprintf snprintf swprintf; do
			runs=$((runs + 1))
			line=$("$dir/calls-1.1" "$routine" 2>&1 >/dev/null)
			re="^ssp: calls-1\.1\[[0-9]+\]: __v${routine}_chk caught a buffer overflow at ([^ ]+)\+0x[0-9a-f]+( \(build-id [0-9a-f]+\))?; aborting$"
			if [[ $line =~ $re ]] && [ "${BASH_REMATCH[1]}" = "$dir/calls-1.1" ]; then
				echo "ok: $what, $routine: $line"
			else
				fail "$what, $routine: $line"
			fi
		done
	done
	dir=$work/shared-pie

	# No /proc: the routine, no location.
	runs=$((runs + 1))
	if line=$(unshare -m sh -c 'umount -l /proc && exec "$@"' sh "$dir/main" sprintf main 2>&1 >/dev/null); [ -n "$line" ] ||
		! unshare -m true 2>/dev/null; then
		if ! unshare -m true 2>/dev/null; then
			echo "skipped: no /proc: no mount namespace can be made here"
		elif [[ $line =~ ^ssp:\ main\[[0-9]+\]:\ __sprintf_chk\ caught\ a\ buffer\ overflow\;\ aborting$ ]]; then
			echo "ok: no /proc: $line"
		else
			fail "no /proc: $line"
		fi
	else
		fail "no /proc: nothing"
	fi
fi

# libssp.so.1 carries a build-id, by which a debug file or a debug-info
# server is found, on every C library (musl-gcc asks for none).
runs=$((runs + 1))
if id=$("$readelf" -n "$shared" | sed -n 's/.*Build ID: *//p') && [[ $id =~ ^[0-9a-f]{16,}$ ]]; then
	echo "ok: libssp.so.1 has a build-id: $id"
else
	fail "libssp.so.1 has no build-id"
fi

# From the line to the source line: the commands that README gives, each
# as written there.

# parsed LINE: the module, offset (0x...) and build-id that the line gives,
# in module, offset and id.
parsed() {
	local re='caught a buffer overflow at (.+)\+(0x[0-9a-f]+)( \(build-id ([0-9a-f]+)\))?; aborting$'
	module= offset= id=
	[[ $1 =~ $re ]] || return 1
	module=${BASH_REMATCH[1]} offset=${BASH_REMATCH[2]} id=${BASH_REMATCH[4]}
}

# located PROGRAM ARGS...: runs it; parsed, its line.
located() { parsed "$("$@" 2>&1 >/dev/null | grep '^ssp: ')"; }

# The last pair of addr2line -f -i's chain, "FUNCTION FILE:LINE" (the file's
# name alone): the outermost, the program's function and line.
outermost() {
	"$addr2line" -f -i -C -e "$1" "$2" | tail -n 2 | sed 's/ (discriminator [0-9]*)$//; s/^.*\///' |
		tr '\n' ' ' | sed 's/ $//'
}

# core DIR PROGRAM ARGS...: runs it in DIR, where the system writes its core
# (core_pattern a plain name); the core's path, or nothing.
core() {
	local dir=$1
	shift
	mkdir -p "$dir"
	{ (cd "$dir" && ulimit -c unlimited && exec "$@"); } >/dev/null 2>&1
	find "$dir" -maxdepth 1 -type f -name 'core*' | head -n 1
}

# tool NAME: whether the program NAME is there; a skip of the rows that
# need it where it is not (a failure under CI).
tool() {
	command -v "$1" >/dev/null && return 0
	if [ "${CI:-}" = true ]; then
		fail "$1 not found"
	else
		echo "skipped: the rows with $1 ($1 not found)"
	fi
	return 1
}

commands() {
	local dir=$work/shared-pie fortified=$work/by-id want got base pattern
	local ssp=(-L"$(dirname "$shared")" -lssp -Wl,-rpath,"$(dirname "$shared")")
	# A fortified program and a copy of the location fixture's, both with
	# a build-id (which musl-gcc does not ask for); the first stripped.
	mkdir -p "$fortified"
	"${cc[@]}" -O2 -g -gdwarf-4 -D_FORTIFY_SOURCE=2 -isystem "$src/include/ssp/fortify" \
		"$fixture/fortified.c" -o "$fortified/fortified.debug" "${ssp[@]}" -Wl,--build-id &&
		strip -o "$fortified/fortified" "$fortified/fortified.debug" &&
		"${cc[@]}" -g -gdwarf-4 -O0 -fno-builtin -fPIE -pie -I"$src/include" -DLOADED='"none"' \
			"$fixture/main.c" -o "$fortified/main" "$dir/liblinked.so" -Wl,-rpath,"$dir" \
			"${ssp[@]}" -ldl -Wl,--build-id ||
		{ fail "the programs with a build-id do not build"; return; }
	local program_line="overflow.h:$(call_line sprintf)"
	local fortified_line="fortified.c:$(grep -n 'CALL fortified \*/' "$fixture/fortified.c" | cut -d: -f1)"

	# addr2line -f -i: the chain, innermost first; the last pair is the
	# program's, through the fortifying header's inlined sprintf too.
	for row in "unfortified|$dir/main|overflow $program_line|$dir/main sprintf main" \
		"fortified, its unstripped copy|$fortified/fortified.debug|main $fortified_line|$fortified/fortified far-too-long"; do
		IFS='|' read -r what file want cmd <<<"$row"
		runs=$((runs + 1))
		read -r -a cmd <<<"$cmd"
		if located "${cmd[@]}" && got=$(outermost "$file" "$offset") && [ "$got" = "$want" ]; then
			echo "ok: addr2line -f -i -C -e MODULE $offset, $what: $got"
		else
			fail "addr2line -f -i -C, $what: '$got', not '$want'"
		fi
	done

	tool gdb || return
	# gdb on the file: info symbol names the function; info line the
	# innermost line, the program's for a call of its own, the header's
	# for a fortified one.
	runs=$((runs + 1))
	located "$dir/main" sprintf main
	got=$(gdb -batch -nx -ex "info symbol $offset" -ex "info line *$offset" "$dir/main" 2>&1)
	if [[ $got =~ ^overflow\ \+\ [0-9]+\ in\ section\ \.text ]] && [[ $got =~ Line\ $(call_line sprintf)\ of\ \"[^\"]*/overflow\.h\" ]]; then
		echo "ok: gdb info symbol, info line on the file: overflow, $program_line"
	else
		fail "gdb info symbol, info line on the file: $got"
	fi
	# A fortified call inlined from the header (GCC's, two pairs or more
	# in addr2line -i's chain): info line names the header's line; one made
	# in the function itself (Clang's), the program's.
	runs=$((runs + 1))
	located "$fortified/fortified" far-too-long
	local inner='[^"]*\.h' inlined=inlined
	if [ "$("$addr2line" -i -e "$fortified/fortified.debug" "$offset" | wc -l)" -eq 1 ]; then
		inner="[^\"]*/${fortified_line%:*}" inlined="not inlined"
	fi
	got=$(gdb -batch -nx -ex "info symbol $offset" -ex "info line *$offset" "$fortified/fortified.debug" 2>&1)
	if [[ $got =~ ^main\ \+\ [0-9]+\ in\ section\ \.text ]] && [[ $got =~ Line\ [0-9]+\ of\ \"$inner\" ]]; then
		echo "ok: gdb info symbol, info line on a fortified program ($inlined): main, ${BASH_REMATCH[0]}"
	else
		fail "gdb info symbol, info line on a fortified program: ${got%%$'\n'*}"
	fi

	# The debug file as a debug-info server and a debug directory lay it
	# out by build-id, for the stripped program; found by debuginfod-find
	# where DEBUGINFOD_URLS names the server, by gdb's debug-file-directory,
	# and named directly to addr2line.
	located "$fortified/fortified" far-too-long
	local debug=$work/debug/.build-id/${id:0:2}/${id:2}.debug
	[ -n "$id" ] || fail "the stripped program's line: no build-id"
	mkdir -p "$work/server/buildid/$id" "${debug%/*}"
	cp "$fortified/fortified.debug" "$work/server/buildid/$id/debuginfo"
	objcopy --only-keep-debug "$fortified/fortified.debug" "$debug"
	want="main $fortified_line"
	if tool debuginfod-find; then
		runs=$((runs + 1))
		got=$(env -u DEBUGINFOD_URLS DEBUGINFOD_CACHE_PATH="$work/cache" debuginfod-find debuginfo "$id" 2>/dev/null)
		local found
		found=$(DEBUGINFOD_URLS="file://$work/server" DEBUGINFOD_CACHE_PATH="$work/cache" \
			debuginfod-find debuginfo "$id" 2>&1)
		if [ -z "$got" ] && [ -f "$found" ] && [ "$(outermost "$found" "$offset")" = "$want" ]; then
			echo "ok: debuginfod-find debuginfo $id: none without DEBUGINFOD_URLS, with it $want"
		else
			fail "debuginfod-find debuginfo: '$got' without DEBUGINFOD_URLS, '$found' with it"
		fi
	fi
	runs=$((runs + 1))
	got=$(gdb -batch -nx -iex "set debug-file-directory $work/debug" -ex "info symbol $offset" "$fortified/fortified" 2>&1)
	if [[ $got =~ ^main\ \+\ [0-9]+\ in\ section\ \.text ]] && [ "$(outermost "$debug" "$offset")" = "$want" ]; then
		echo "ok: .build-id/${id:0:2}/${id:2}.debug: gdb's debug-file-directory, main; addr2line, $want"
	else
		fail ".build-id layout: gdb: $got; addr2line: $(outermost "$debug" "$offset")"
	fi

	# A core of a PIE: gdb maps the module where it was, so the offset
	# alone has no line; the load base (the module's mapping at offset 0
	# in info proc mappings) plus the offset has.
	pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null)
	if [[ -z $pattern || $pattern == '|'* || $pattern == */* ]] || ! (ulimit -c unlimited) 2>/dev/null; then
		echo "skipped: gdb on a core: core_pattern is '$pattern', or no core may be written"
	else
		for where in main lib; do
			runs=$((runs + 1))
			local file=$dir/main c
			[ "$where" = lib ] && file=$dir/liblinked.so
			located "$dir/main" sprintf "$where"
			c=$(core "$work/core-$where" "$dir/main" sprintf "$where")
			[ -n "$c" ] || { fail "gdb on a core, $where: no core written"; continue; }
			base=$(gdb -batch -nx -ex 'info proc mappings' "$dir/main" "$c" 2>/dev/null |
				awk -v f="$(realpath "$file")" '$4 == "0x0" && $5 == f { print $1; exit }')
			got=$(gdb -batch -nx -ex "info line *$offset" -ex "info line *($base + $offset)" "$dir/main" "$c" 2>/dev/null | grep -E '^(Line|No line)')
			if [[ $got =~ ^No\ line\ number\ information.*$'\n'Line\ $(call_line sprintf)\ of\ \"[^\"]*/overflow\.h\" ]]; then
				echo "ok: gdb on a core, $where: $offset alone no line; $base + $offset $program_line"
			else
				fail "gdb on a core, $where (base '$base'): $got"
			fi
		done
	fi

	# A program replaced while it runs (its path another file now): the
	# line names the path "(deleted)", and its build-id the file it ran,
	# which readelf -n tells from the new one.
	runs=$((runs + 1))
	mkdir -p "$work/deleted"
	cp "$fortified/main" "$work/deleted/main"
	cp "$fortified/main" "$work/deleted/kept"
	mkfifo "$work/deleted/maps"
	(exec 2>/dev/null; "$work/deleted/main" sprintf main "$work/deleted/maps" 2>"$work/deleted/line") &
	cp "$fortified/fortified" "$work/deleted/new"
	mv -f "$work/deleted/new" "$work/deleted/main"
	cat "$work/deleted/maps" >/dev/null
	wait
	parsed "$(cat "$work/deleted/line")"
	if [ "$module" = "$work/deleted/main (deleted)" ] && [ -n "$id" ] &&
		[ "$id" = "$("$readelf" -n "$work/deleted/kept" | sed -n 's/.*Build ID: *//p')" ] &&
		[ "$id" != "$("$readelf" -n "$work/deleted/main" | sed -n 's/.*Build ID: *//p')" ] &&
		[ "$(outermost "$work/deleted/kept" "$offset")" = "overflow $program_line" ]; then
		echo "ok: a replaced program: ${module##*/}, its build-id the old file's: overflow $program_line"
	else
		fail "a replaced program: $(cat "$work/deleted/line")"
	fi

	# A call in tail position ("return sprintf(...)") is a jump: the line
	# names the line that called the function it is in; without sibling
	# calls, its own.
	for row in "|main tail.c:$(grep -n 'CALL main \*/' "$fixture/tail.c" | cut -d: -f1)" \
		"-fno-optimize-sibling-calls|put tail.c:$(grep -n 'CALL put \*/' "$fixture/tail.c" | cut -d: -f1)"; do
		IFS='|' read -r flag want <<<"$row"
		runs=$((runs + 1))
		if "${cc[@]}" -O2 -g -gdwarf-4 $flag -D_FORTIFY_SOURCE=2 -isystem "$src/include/ssp/fortify" \
			"$fixture/tail.c" -o "$work/tail" "${ssp[@]}" &&
			located "$work/tail" far-too-long && [ "$(outermost "$work/tail" "$offset")" = "$want" ]; then
			echo "ok: return sprintf(...)${flag:+ with $flag}: $want"
		else
			fail "return sprintf(...)${flag:+ with $flag}: $(outermost "$work/tail" "$offset"), not $want"
		fi
	done
}
[ ${#runner[@]} -eq 0 ] && commands

echo "$runs runs, $failures failed"
exit $((failures > 0))
