#!/bin/bash
# budget.sh: the instructions of __vsprintf_chk, counted by callgrind, against
# their budgets.  Callgrind counts instructions, so the figures are the same
# on every run.
#
#   budget.sh VALGRIND CALLGRIND_ANNOTATE vsprintf_chk_budget
set -u
valgrind=$1 annotate=$2 program=$3
calls=10000 # as in vsprintf_chk_budget.cpp
failures=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# cost KIND FORMAT FUNCTION [--inclusive=yes]: FUNCTION's instructions per
# call in a run of KIND on FORMAT.  Binding is done at start-up, so that
# no lazy binding is counted.
cost() {
	LD_BIND_NOW=1 "$valgrind" --tool=callgrind --callgrind-out-file="$out" \
		"$program" "$1" "$2" >/dev/null 2>&1 || { echo "(run failed)"; return; }
	"$annotate" "${@:4}" "$out" 2>/dev/null |
		awk -v fn="$3" -v calls=$calls \
			'index($0, fn) { gsub(",", "", $1); printf "%.2f\n", $1 / calls; exit }'
}

# check WHAT FIGURE BUDGET
check() {
	if awk -v a="$2" -v b="$3" 'BEGIN { exit !(a + 0 == a && a <= b) }'; then
		printf 'ok:   %-52s %8s (budget %s)\n' "$1" "$2" "$3"
	else
		printf 'FAIL: %-52s %8s (budget %s)\n' "$1" "$2" "$3"
		failures=$((failures + 1))
	fi
}

check "own instructions per call, checked road" \
	"$(cost checked d ':__vsprintf_chk ')" 18
check "own instructions per call, unchecked road" \
	"$(cost unchecked d ':__vsprintf_chk ')" 6
for fmt in empty d; do
	checked=$(cost checked $fmt 'CallChecked(' --inclusive=yes)
	bare=$(cost bare $fmt 'CallBare(' --inclusive=yes)
	ratio=$(awk -v a="$checked" -v b="$bare" 'BEGIN { printf "%.4f", a / b }')
	budget=$([ $fmt = empty ] && echo 1.06 || echo 1.03)
	label=$([ $fmt = empty ] && echo '""' || echo '"%d"')
	echo "      whole call on $label: checked $checked, bare vsnprintf $bare instructions"
	check "whole checked call / bare vsnprintf call on $label" "$ratio" "$budget"
done

echo "$failures failed"
exit $((failures > 0))
