#!/bin/bash
# SPDX-License-Identifier: MIT
# malloc_churn.sh: what loading a library does to a program's malloc.  For
# each workload of malloc_churn, without a library and with each LIBRARY
# preloaded in turn: the calls that malloc makes of the kernel (anonymous
# mmap, munmap, madvise, brk), counted by strace, the same on every run;
# and the median of REPS runs' elapsed and system time, untraced.
#
#   malloc_churn.sh [-r REPS] MALLOC_CHURN [LIBRARY...]     5 runs each
set -u
reps=5
[ "${1:-}" = -r ] && { reps=$2; shift 2; }
churn=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

counts() { # library, workload...
	local library=$1
	shift
	strace -qq -o "$work/trace" -e trace=mmap,munmap,madvise,mremap,brk \
		${library:+-E "LD_PRELOAD=$library"} "$churn" "$@" >"$work/out"
	[[ -z $library ]] || grep -qxF "loaded: $library" "$work/out" || printf "not loaded: "
	awk -F'(' '$1 == "mmap" && /MAP_ANON/ {n["mmap"]++} $1 ~ /^(munmap|madvise|brk)$/ {n[$1]++}
		END {printf "%d | %d | %d | %d", n["mmap"], n["munmap"], n["madvise"], n["brk"]}' "$work/trace"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

times() { # library, workload...
	local library=$1 i
	shift
	local TIMEFORMAT="%R %S"
	for ((i = 0; i < reps; i++)); do
		{ time env ${library:+"LD_PRELOAD=$library"} "$churn" "$@" >/dev/null; } 2>&1
	done >"$work/times"
	printf "%s | %s" "$(cut -d' ' -f1 "$work/times" | median)" "$(cut -d' ' -f2 "$work/times" | median)"
}

echo "| workload | preloaded | anonymous mmap | munmap | madvise | brk | elapsed s | system s |"
echo "|---|---|---|---|---|---|---|---|"
# Each library preloaded from a copy in a directory of its own, since the
# dynamic linkers take LD_PRELOAD apart at spaces.
copies=("")
for library in "$@"; do
	mkdir "$work/${#copies[@]}" && cp "$library" "$work/${#copies[@]}/" || exit 1
	copies+=("$work/${#copies[@]}/${library##*/}")
done
names=(none "$@")
for workload in "images 100000 264" "images 100000 700" "mixed 20000"; do
	for i in "${!copies[@]}"; do
		echo "| $workload | ${names[i]} | $(counts "${copies[i]}" $workload) | $(times "${copies[i]}" $workload) |"
	done
done
