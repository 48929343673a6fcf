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
# and a fortified program, stripped, traced from its line by its unstripped
# copy.  Beside a file mapped at a crafted path that fakes map lines, the
# real module; from a path of over 256 bytes, its tail; every run ends by
# SIGABRT.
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
