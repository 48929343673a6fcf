#!/bin/bash
# SPDX-License-Identifier: MIT
# heap.sh: loading libssp.so.1 does to a program's malloc what loading an
# ordinary library does (a routine and a byte of data, linked the same way):
# for each workload of malloc_churn, the calls that malloc makes of the
# kernel (anonymous mmap, munmap, madvise, mremap, brk), counted by strace,
# are the same with either library preloaded.  The program calls neither;
# the counts are those of one fixed sequence of allocations, the same on
# every run.  The figures without any library are shown beside them.
#
#   heap.sh STRACE malloc_churn libssp.so libordinary.so
set -u
strace=$1 churn=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both from one short directory, under names of one length, so that the
# dynamic linker's records of the two (which hold their paths) are of one
# size.
cp "$3" "$work/libssp.so.1" && cp "$4" "$work/libord.so.1" || exit 1
failures=0

# The allocator's calls of the kernel, by kind, with LIBRARY preloaded.
counts() { # library, workload...
	local library=$1
	shift
	"$strace" -qq -o "$work/trace" -e trace=mmap,munmap,madvise,mremap,brk \
		${library:+-E "LD_PRELOAD=$library"} "$churn" "$@" >"$work/out" || echo "malloc_churn failed"
	# A library that the dynamic linker cannot load it may leave out in silence.
	[[ -z $library ]] || grep -qxF "loaded: $library" "$work/out" || echo "$library not loaded"
	awk -F'(' '$1 == "mmap" && /MAP_ANON/ {n["mmap"]++}
		$1 ~ /^(munmap|madvise|mremap|brk)$/ {n[$1]++}
		END {printf "mmap %d munmap %d madvise %d mremap %d brk %d", n["mmap"], n["munmap"], n["madvise"], n["mremap"], n["brk"]}' \
		"$work/trace"
}

#  workload     rounds  header
while read -r workload; do
	none=$(counts "" $workload)
	ordinary=$(counts "$work/libord.so.1" $workload)
	ssp=$(counts "$work/libssp.so.1" $workload)
	if [[ $ssp == "$ordinary" ]]; then
		echo "ok: $workload: $ssp (without a library: $none)"
	else
		echo "FAIL: $workload: with libssp.so.1 preloaded, malloc's calls differ from those with an ordinary library"
		echo "  ordinary:   $ordinary"
		echo "  libssp.so.1: $ssp"
		echo "  none:       $none"
		failures=$((failures + 1))
	fi
done <<'TABLE'
images 20000 264
images 20000 400
images 20000 700
mixed 5000
TABLE

echo "$failures failed"
exit $((failures > 0))
