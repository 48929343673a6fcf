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
# naming the routine of the call; and a program that Clang built with the
# overloads of 1.1, still bound to the routines they call.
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

# check WHAT DIR ROUTINE WHERE MODULE
check() {
	local what=$1 dir=$2 routine=$3 where=$4 module out line
	runs=$((runs + 1))
	out=$("${runner[@]}" "$dir/main" "$routine" "$where" "$dir/maps" 2>&1 >/dev/null)
	line=$(grep '^ssp: ' <<<"$out")
	local name="__${routine}_chk"
	[ "$routine" = chk_fail ] && name="a checked call"
	local re="^ssp: main\[[0-9]+\]: $name caught a buffer overflow at (.+)\+0x([0-9a-f]+)( \(build-id ([0-9a-f]+)\))?; aborting$"
	if ! [[ $line =~ $re ]]; then
		fail "$what: the line: $out"
		return
	fi
	local got_module=${BASH_REMATCH[1]} offset=${BASH_REMATCH[2]} id=${BASH_REMATCH[4]}
	module=$(realpath "$5")
	[ "$got_module" = "$module" ] || { fail "$what: module $got_module, not $module"; return; }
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

echo "$runs runs, $failures failed"
exit $((failures > 0))
