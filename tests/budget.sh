#!/bin/bash
# SPDX-License-Identifier: MIT
# budget.sh: the instructions that each checked formatter executes of its
# own on each road, against their budgets.  Both counts are of instructions,
# not time, and the same on every run:
#  - natively, callgrind's exclusive count of the routine;
#  - for another target, the instructions that qemu-user executes inside the
#    routine, one translation block per instruction (-singlestep), each
#    logged (-d exec,nochain) when its address lies in the routine (-dfilter).
# The library calls the C library's routines through the GOT (-fno-plt), so
# no PLT stub runs on the way; binding is done at start-up (LD_BIND_NOW).
#
#   budget.sh callgrind TOOLCHAIN VALGRIND CALLGRIND_ANNOTATE budget
#   budget.sh qemu TOOLCHAIN "EMULATOR [ARGS...]" budget
set -u
counter=$1 toolchain=$2
if [ "$counter" = callgrind ]; then
	valgrind=$3 annotate=$4 program=$5
else
	read -r -a emulator <<<"$3"
	program=$4
fi
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The symbol of ROUTINE: __ROUTINE_chk, or for NAME_at (the overloads'
# ends) __ssp_NAME_chk_at.
symbol() {
	case $1 in
	*_at) echo "__ssp_${1%_at}_chk_at" ;;
	*) echo "__$1_chk" ;;
	esac
}

# count ROUTINE ROAD: the instructions of the routine in one call.
count() {
	local out=$work/$1-$2
	if [ "$counter" = callgrind ]; then
		LD_BIND_NOW=1 "$valgrind" --tool=callgrind --callgrind-out-file="$out" \
			"$program" "$1" "$2" >/dev/null 2>&1
		[ -s "$out" ] || { echo "(run failed)"; return; }
		# The routine appears under its public name or its hidden alias.
		"$annotate" --threshold=100 "$out" 2>/dev/null |
			awk -v a=":$(symbol "$1") " -v b=":__ssp_$1_chk " \
				'index($0, a) || index($0, b) { gsub(",", "", $1); n += $1 } END { print n + 0 }'
	else
		local where
		where=$("${emulator[@]}" "$program" --where "$1") || { echo "(no address)"; return; }
		LD_BIND_NOW=1 "${emulator[@]}" -singlestep -d exec,nochain -dfilter "$where" \
			-D "$out" "$program" "$1" "$2" >/dev/null 2>&1
		grep -c '^Trace' "$out"
	fi
}

# The budgets of each toolchain: the counts measured, which are the floor of
# what it makes of the code.  The unchecked road is the sprintf pair's, and
# the swprintf pair's where a bound above an unknown capacity takes the
# second test; fails counts up to the call (or the jump) to the failure
# routine.  A
# variadic routine makes its pair's check itself, in its own frame, so that
# a failure names it and its caller: its count is the whole road's (it was
# its building of the list and its call of the va_list form, whose own count
# came on top, until the line named the routine).  The failing road of each
# grew by the routine's name and the call site handed on.  The ends of
# Clang's variadic overloads (NAME_at, __ssp_NAME_chk_at) are their pair's
# va_list routine with no flags and the call site given, which the checked
# road keeps across the formatter's call (one more saved register, where
# the target saves one).
budgets() {
	case $toolchain in
	GNU-x86_64) cat <<'TABLE' ;;
vsprintf   fits 14  unchecked 5  negative 14  fails 16
sprintf    fits 26  unchecked 21 negative 26  fails 26
vsnprintf  fits 5   negative 5   fails 5
snprintf   fits 17  negative 17  fails 15
swprintf   fits 17  unchecked 19 negative 17  fails 18
vswprintf  fits 6   unchecked 8  negative 6   fails 10
sprintf_at  fits 17  unchecked 12 negative 17  fails 19
snprintf_at fits 6   negative 6   fails 7
swprintf_at fits 6   unchecked 8  negative 6   fails 10
TABLE
	Clang-x86_64) cat <<'TABLE' ;;
vsprintf   fits 13  unchecked 7  negative 13  fails 15
sprintf    fits 26  unchecked 20 negative 26  fails 26
vsnprintf  fits 5   negative 5   fails 5
snprintf   fits 17  negative 17  fails 15
swprintf   fits 17  unchecked 19 negative 17  fails 17
vswprintf  fits 5   unchecked 7  negative 5   fails 7
sprintf_at  fits 15  unchecked 11 negative 15  fails 17
snprintf_at fits 5   negative 5   fails 5
swprintf_at fits 5   unchecked 7  negative 5   fails 7
TABLE
	GNU-powerpc) cat <<'TABLE' ;;
vsprintf   fits 27  unchecked 24 negative 27  fails 32
sprintf    fits 40  unchecked 38 negative 40  fails 41
vsnprintf  fits 21  negative 21  fails 20
snprintf   fits 33  negative 33  fails 29
swprintf   fits 33  unchecked 35 negative 33  fails 32
vswprintf  fits 22  unchecked 24 negative 22  fails 25
sprintf_at  fits 26  unchecked 24 negative 26  fails 31
snprintf_at fits 21  negative 21  fails 20
swprintf_at fits 22  unchecked 24 negative 22  fails 25
TABLE
	GNU-aarch64) cat <<'TABLE' ;;
vsprintf   fits 18  unchecked 17 negative 18  fails 20
sprintf    fits 36  unchecked 34 negative 36  fails 38
vsnprintf  fits 13  negative 13  fails 5
snprintf   fits 30  negative 30  fails 26
swprintf   fits 30  unchecked 32 negative 30  fails 28
vswprintf  fits 13  unchecked 15 negative 13  fails 8
sprintf_at  fits 17  unchecked 13 negative 17  fails 19
snprintf_at fits 14  negative 14  fails 5
swprintf_at fits 14  unchecked 16 negative 14  fails 9
TABLE
	GNU-arm) cat <<'TABLE' ;;
vsprintf   fits 10  unchecked 7  negative 10  fails 13
sprintf    fits 17  unchecked 13 negative 17  fails 16
vsnprintf  fits 6   negative 6   fails 8
snprintf   fits 10  negative 10  fails 9
swprintf   fits 10  unchecked 12 negative 10  fails 11
vswprintf  fits 4   unchecked 6  negative 4   fails 9
sprintf_at  fits 7   unchecked 8  negative 7   fails 10
snprintf_at fits 7   negative 7   fails 8
swprintf_at fits 9   unchecked 11 negative 9   fails 12
TABLE
	GNU-i686) cat <<'TABLE' ;;
vsprintf   fits 23  unchecked 17 negative 23  fails 25
sprintf    fits 23  unchecked 21 negative 23  fails 23
vsnprintf  fits 17  negative 17  fails 15
snprintf   fits 15  negative 15  fails 10
swprintf   fits 18  unchecked 20 negative 18  fails 15
vswprintf  fits 20  unchecked 22 negative 20  fails 20
sprintf_at  fits 24  unchecked 18 negative 24  fails 26
snprintf_at fits 20  negative 20  fails 18
swprintf_at fits 23  unchecked 25 negative 23  fails 23
TABLE
	GNU-s390x) cat <<'TABLE' ;;
vsprintf   fits 13  unchecked 9  negative 13  fails 15
sprintf    fits 25  unchecked 20 negative 25  fails 25
vsnprintf  fits 6   negative 6   fails 7
snprintf   fits 20  negative 20  fails 17
swprintf   fits 20  unchecked 23 negative 20  fails 21
vswprintf  fits 6   unchecked 9  negative 6   fails 11
sprintf_at  fits 9   unchecked 9  negative 9   fails 11
snprintf_at fits 7   negative 7   fails 8
swprintf_at fits 7   unchecked 10 negative 7   fails 12
TABLE
	GNU-riscv64) cat <<'TABLE' ;;
vsprintf   fits 15  unchecked 5  negative 15  fails 17
sprintf    fits 24  unchecked 19 negative 24  fails 22
vsnprintf  fits 4   negative 4   fails 4
snprintf   fits 14  negative 14  fails 11
swprintf   fits 14  unchecked 16 negative 14  fails 14
vswprintf  fits 5   unchecked 7  negative 5   fails 9
sprintf_at  fits 14  unchecked 5  negative 14  fails 16
snprintf_at fits 5   negative 5   fails 5
swprintf_at fits 5   unchecked 7  negative 5   fails 9
TABLE
	GNU-mips) cat <<'TABLE' ;;
vsprintf   fits 23  unchecked 16 negative 23  fails 26
sprintf    fits 27  unchecked 20 negative 27  fails 26
vsnprintf  fits 10  negative 10  fails 11
snprintf   fits 17  negative 17  fails 14
swprintf   fits 17  unchecked 20 negative 17  fails 16
vswprintf  fits 11  unchecked 14 negative 11  fails 14
sprintf_at  fits 21  unchecked 19 negative 21  fails 24
snprintf_at fits 11  negative 11  fails 12
swprintf_at fits 12  unchecked 15 negative 12  fails 15
TABLE
	*) # No budgets: every road is counted against 0, and fails.
		cat <<'TABLE' ;;
vsprintf   fits 0  unchecked 0  negative 0  fails 0
sprintf    fits 0  unchecked 0  negative 0  fails 0
vsnprintf  fits 0  negative 0  fails 0
snprintf   fits 0  negative 0  fails 0
swprintf   fits 0  unchecked 0  negative 0  fails 0
vswprintf  fits 0  unchecked 0  negative 0  fails 0
sprintf_at    fits 0  unchecked 0  negative 0  fails 0
snprintf_at   fits 0  negative 0  fails 0
swprintf_at   fits 0  unchecked 0  negative 0  fails 0
TABLE
	esac
}

run=("$program")
[ "$counter" = qemu ] && run=("${emulator[@]}" "$program")
"${run[@]}" vsprintf fits
status=$?
if [ $status -ne 0 ]; then
	echo "FAIL: the budget program does not call libssp.so's routines (exit $status)"
	failures=$((failures + 1))
fi

while read -r routine roads; do
	set -- $roads
	while [ $# -ge 2 ]; do
		road=$1 budget=$2
		shift 2
		n=$(count "$routine" "$road")
		if [ "$n" -eq "$n" ] 2>/dev/null && [ "$n" -gt 0 ] && [ "$n" -le "$budget" ]; then
			printf 'ok:   %-21s %-10s %4s instructions (budget %s)\n' "$(symbol "$routine")" "$road" "$n" "$budget"
		else
			printf 'FAIL: %-21s %-10s %4s instructions (budget %s)\n' "$(symbol "$routine")" "$road" "$n" "$budget"
			failures=$((failures + 1))
		fi
	done
done < <(budgets)

echo "$toolchain budget: $failures failed"
exit $((failures > 0))
