#!/bin/bash
# objects.sh: what libssp.a's objects and libssp.so import, define and carry.
#
#   objects.sh AR NM READELF libssp.a libssp.so
set -u
ar=$1 nm=$2 readelf=$3 static=$4 shared=$5
failures=0

expect() { # what, expected, actual
	if [[ "$2" == "$3" ]]; then
		echo "ok: $1"
	else
		echo "FAIL: $1"
		echo "  expected: $2"
		echo "  actual:   $3"
		failures=$((failures + 1))
	fi
}

words() { sort -u | tr '\n' ' ' | sed 's/ $//'; }

# Imports, less the GOT symbol that PowerPC's position-independent code names.
imports() { "$nm" -u "$1" | awk '{print $NF}' | grep -vx _GLOBAL_OFFSET_TABLE_ | words; }
exports() { "$nm" -g --defined-only "$1" | awk '{print $NF}' | words; }

# Sections holding data of any kind (writable, zeroed, read-only, small or
# thread-local) that are not empty.
data_sections() {
	"$readelf" -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] //p' |
		awk '$1 ~ /^\.(data|bss|rodata|sdata|sbss|tdata|tbss|got2)/ && $5 !~ /^0+$/ {print $1}' |
		words
}

ident() { "$readelf" -p .comment "$1" | grep -Eo '\$Id(: [0-9a-f]{40} )?\$'; }

objects=$(mktemp -d)
trap 'rm -rf "$objects"' EXIT
(cd "$objects" && "$ar" x "$static")
expect "libssp.a holds one object per routine" \
	"chk_fail.cpp.o vsprintf_chk.cpp.o" "$(ls "$objects" | words)"

routine=$objects/vsprintf_chk.cpp.o
expect "vsprintf_chk imports only the formatters and __chk_fail" \
	"__chk_fail vsnprintf vsprintf" "$(imports "$routine")"
expect "vsprintf_chk defines only __vsprintf_chk" "__vsprintf_chk" "$(exports "$routine")"
expect "vsprintf_chk has no static data" "" "$(data_sections "$routine")"
expect "vsprintf_chk carries no stack guard" "" \
	"$("$nm" "$routine" | grep -o '__stack_chk[a-z_]*' | words)"
expect "vsprintf_chk carries its identification string" "1" "$(ident "$routine" | wc -l)"

failure=$objects/chk_fail.cpp.o
expect "chk_fail defines only __chk_fail" "__chk_fail" "$(exports "$failure")"
expect "chk_fail calls no stdio and no allocator" "abort signal write" "$(imports "$failure")"
expect "chk_fail carries its identification string" "1" "$(ident "$failure" | wc -l)"

dynamic=$("$readelf" -dW "$shared")
expect "libssp.so needs only the C library" "libc.so.6" \
	"$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | words)"
expect "libssp.so has a SONAME" "libssp.so.1" \
	"$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")"
expect "libssp.so has no text relocations" "" \
	"$(grep -Eo 'TEXTREL' <<<"$dynamic" | words)"
expect "libssp.so exports exactly the two routines" "__chk_fail __vsprintf_chk" \
	"$("$nm" -D --defined-only "$shared" | awk '{print $NF}' | words)"

echo "$failures failed"
exit $((failures > 0))
