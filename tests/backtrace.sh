#!/bin/bash
# SPDX-License-Identifier: MIT
# backtrace.sh: a debugger's backtrace of a process that __chk_fail ended,
# live under gdb as SIGABRT stops it, and from its core where the system
# writes cores to a file: the signal stops it in the library's own frame
# (no C library routine above it, whose unwind information may be missing,
# as musl's is), and the frames below are the routine's where it keeps one
# and then each of the program's callers up to main; with libssp.so and
# libssp.a, for each checked routine and a direct __chk_fail call, from the
# program and from a library it is linked with, and a fortified program's
# sprintf, inlined from the header.
#
#   backtrace.sh SOURCE_DIR libssp.so libssp.a GDB CC
set -u
src=$1 shared=$(realpath "$2") static=$(realpath "$3") gdb=$4
read -r -a cc <<<"$5"
fixture=$src/tests/location
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The functions of the backtrace that gdb prints after its line "bt:" (on
# standard input), on one line, innermost first; ?? for a frame it names no
# function of.
frames() {
	sed -n '/^bt:$/,$s/^#[0-9]* *\(0x[0-9a-f]* in \)\{0,1\}\([^ ]*\) .*/\2/p' |
		tr '\n' ' ' | sed 's/ $//'
}

# Cores: written where the process runs when core_pattern names a plain
# file; otherwise (a pipe to a program, another directory) not here.
pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null)
cores=yes
if [[ -z $pattern || $pattern == '|'* || $pattern == */* ]] || ! (ulimit -c unlimited) 2>/dev/null; then
	cores=
	echo "skipped: the cores: core_pattern is '$pattern', or no core may be written"
fi

# row WHAT WANT PROGRAM ARGS...: the backtrace live, and from the core;
# WANT a regular expression of the frames.
row() {
	local what=$1 want=^$2$ got dir core
	shift 2
	runs=$((runs + 1))
	got=$("$gdb" -batch -nx -ex run -ex 'echo bt:\n' -ex bt --args "$@" 2>/dev/null </dev/null | frames)
	if [[ $got =~ $want ]]; then
		echo "ok: $what, live: $got"
	else
		fail "$what, live: '$got', not '$want'"
	fi
	[ -n "$cores" ] || return
	runs=$((runs + 1))
	dir=$(mktemp -d "$work/core.XXXXXX")
	{ (cd "$dir" && ulimit -c unlimited && exec "$@"); } 2>/dev/null
	core=$(find "$dir" -maxdepth 1 -type f | head -n 1)
	if [ -z "$core" ]; then
		fail "$what, core: none written in $dir (core_pattern '$pattern')"
		return
	fi
	got=$("$gdb" -batch -nx -ex 'echo bt:\n' -ex bt "$1" "$core" 2>/dev/null </dev/null | frames)
	rm -rf "$dir"
	if [[ $got =~ $want ]]; then
		echo "ok: $what, core: $got"
	else
		fail "$what, core: '$got', not '$want'"
	fi
}

# What each routine leaves between the failure routine and the program:
# the variadic ones their own frame, their va_list pair, which jumps to
# the failure routine in place of returning, none (the program's function
# that called it is next); __chk_fail its own.
routines="sprintf vsprintf snprintf vsnprintf swprintf vswprintf chk_fail"
declare -A between=(
	[sprintf]="__sprintf_chk overflow" [vsprintf]="overflow_v overflow"
	[snprintf]="__snprintf_chk overflow" [vsnprintf]="overflow_v overflow"
	[swprintf]="__swprintf_chk overflow" [vswprintf]="overflow_vw overflow"
	[chk_fail]="__chk_fail overflow")

"$gdb" -batch -nx -ex run /bin/true 2>&1 </dev/null | grep -q 'exited normally' ||
	{ echo "skipped: gdb cannot run a program here (ptrace refused)"; exit 0; }

for linkage in shared static; do
	if [ "$linkage" = shared ]; then
		ssp=(-L"$(dirname "$shared")" -lssp -Wl,-rpath,"$(dirname "$shared")") label=libssp.so
	else
		ssp=("$static") label=libssp.a
	fi
	dir=$work/$linkage
	mkdir -p "$dir"
	"${cc[@]}" -g -O0 -fno-builtin -fPIC -shared -I"$src/include" "$fixture/lib.c" \
		-o "$dir/liblinked.so" "${ssp[@]}" &&
		"${cc[@]}" -g -O0 -fno-builtin -I"$src/include" -DLOADED='"none"' "$fixture/main.c" \
			-o "$dir/main" "$dir/liblinked.so" -Wl,-rpath,"$dir" "${ssp[@]}" -ldl ||
		{ fail "$label: the programs do not build"; continue; }
	for routine in $routines; do
		row "$label, $routine in the program" \
			"__ssp_chk_fail_at ${between[$routine]} main" "$dir/main" "$routine" main
	done
	row "$label, sprintf in a library" \
		"__ssp_chk_fail_at ${between[sprintf]} lib_overflow main" "$dir/main" sprintf lib

	# Fortified: GCC's call inlined from the header's sprintf, a frame of
	# its own in gdb's backtrace; Clang's made in main itself.
	if "${cc[@]}" -O2 -g -D_FORTIFY_SOURCE=2 -isystem "$src/include/ssp/fortify" \
		"$fixture/fortified.c" -o "$dir/fortified" "${ssp[@]}"; then
		row "$label, a fortified program" "__ssp_chk_fail_at __sprintf_chk (sprintf )?main" \
			"$dir/fortified" 'far too long'
	else
		fail "$label: a fortified program does not build"
	fi
done

echo "$runs runs, $failures failed"
exit $((failures > 0))
