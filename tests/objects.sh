#!/bin/bash
# SPDX-License-Identifier: MIT
# objects.sh: what libssp.a's objects and libssp.so import, define and carry.
#
#   objects.sh AR NM READELF libssp.a libssp.so LIBC_SONAME PROCESSOR
set -u
ar=$1 nm=$2 readelf=$3 static=$4 shared=$5 libc=$6 processor=${7:-}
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

# Imports, less what position-independent code names of the target's own:
# the GOT (PowerPC), the GP value (MIPS), and the stack guard's canary where
# it is a variable of the C library's (ARM, RISC-V, MIPS), which only
# chk_fail, with its line on the stack, reads; the copies that a compiler
# makes of a loop (memcpy, memset), in the failure report's parts, which
# copy and fill; the stack guard's failure under the name it has where the
# PIC register is a callee's to set (__stack_chk_fail_local: i386,
# PowerPC).  Definitions, less i386's hidden PC thunks.
imports() {
	"$nm" -u "$1" | awk '{print $NF}' | sed 's/^__stack_chk_fail_local$/__stack_chk_fail/' |
		grep -vxE '_GLOBAL_OFFSET_TABLE_|_gp_disp|__stack_chk_guard|memcpy|memset' | words
}
exports() { "$nm" -g --defined-only "$1" | awk '{print $NF}' | grep -v '^__x86\.get_pc_thunk' | words; }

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
expect "libssp.a holds one object per routine, and the failure report's three parts" \
	"chk_fail.cpp.o chk_fail_delivery.cpp.o chk_fail_maps.cpp.o chk_fail_report.cpp.o snprintf_chk.cpp.o snprintf_chk_at.cpp.o sprintf_chk.cpp.o sprintf_chk_at.cpp.o swprintf_chk.cpp.o swprintf_chk_at.cpp.o vsnprintf_chk.cpp.o vsprintf_chk.cpp.o vswprintf_chk.cpp.o" \
	"$(ls "$objects" | words)"

# Each object: what it defines (its routine and the hidden name the other
# routines call it by), what it imports, whether it may have read-only data.
#  object         defines                              imports
while read -r object defines imports; do
	o=$objects/$object.cpp.o
	expect "$object defines only ${defines//,/ and }" "${defines//,/ }" "$(exports "$o")"
	expect "$object imports only ${imports//,/ }" "${imports//,/ }" "$(imports "$o")"
	expect "$object carries its identification string" "1" "$(ident "$o" | wc -l)"
	# The failure report's words are read-only data, its buffers on the stack
	# guarded.
	[[ $object == chk_fail* ]] && continue
	expect "$object has no static data" "" "$(data_sections "$o")"
	expect "$object carries no stack guard" "" \
		"$("$nm" "$o" | grep -o '__stack_chk[a-z_]*' | words)"
done <<'TABLE'
sprintf_chk    __sprintf_chk                        __ssp_chk_fail_at,vsnprintf,vsprintf
vsprintf_chk   __vsprintf_chk                       __ssp_chk_fail_at,vsnprintf,vsprintf
snprintf_chk   __snprintf_chk                       __ssp_chk_fail_at,vsnprintf
vsnprintf_chk  __vsnprintf_chk                      __ssp_chk_fail_at,vsnprintf
swprintf_chk   __swprintf_chk                       __ssp_chk_fail_at,vswprintf
vswprintf_chk  __vswprintf_chk                      __ssp_chk_fail_at,vswprintf
sprintf_chk_at __ssp_sprintf_chk_at                 __ssp_chk_fail_at,vsnprintf,vsprintf
snprintf_chk_at __ssp_snprintf_chk_at               __ssp_chk_fail_at,vsnprintf
swprintf_chk_at __ssp_swprintf_chk_at               __ssp_chk_fail_at,vswprintf
chk_fail       __chk_fail,__ssp_chk_fail_at         __ssp_report_line,__ssp_report_to_log,__ssp_report_to_stderr,_exit,pthread_setcancelstate,signal,syscall
chk_fail_report __ssp_report_line                   __ssp_maps_find,close,open,program_invocation_short_name,syscall
chk_fail_maps  __ssp_maps_each,__ssp_maps_find      __errno_location,syscall
chk_fail_delivery __ssp_report_to_log,__ssp_report_to_stderr __errno_location,__ssp_maps_each,__stack_chk_fail,_exit,alarm,chdir,close,connect,fcntl,fstat,getsockopt,ioctl,mmap,munmap,nanosleep,open,send,sigaddset,sigemptyset,signal,sigprocmask,socket,syscall,sysconf,vmsplice,waitpid,write
TABLE

# libssp.a's public names are weak, so that a program with it may define one
# itself; the hidden names the routines call each other by are not.
expect "libssp.a's public names are weak, the hidden ones not" \
	"W:__chk_fail W:__snprintf_chk W:__sprintf_chk W:__ssp_snprintf_chk_at W:__ssp_sprintf_chk_at W:__ssp_swprintf_chk_at W:__swprintf_chk W:__vsnprintf_chk W:__vsprintf_chk W:__vswprintf_chk T:__ssp_chk_fail_at T:__ssp_maps_each T:__ssp_maps_find T:__ssp_report_line T:__ssp_report_to_log T:__ssp_report_to_stderr" \
	"$("$nm" -g --defined-only "$static" 2>/dev/null | awk 'NF == 3 && $3 !~ /^__x86\.get_pc_thunk/ {print $2 ":" $3}' | sort -t: -k1,1r -k2 | tr '\n' ' ' | sed 's/ $//')"

dynamic=$("$readelf" -dW "$shared")
# The C library: libc, and its dynamic linker where that defines the stack
# guard's canary.
needed=$libc
"$nm" -D -u "$shared" | grep -q '__stack_chk_guard' &&
	needed="$(sed -n 's/.*(NEEDED).*\[\(ld[-.][^]]*\)\]/\1/p' <<<"$dynamic") $libc"
expect "libssp.so needs only the C library" "$needed" \
	"$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | words)"
expect "libssp.so has a SONAME" "libssp.so.1" \
	"$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")"
expect "libssp.so has no text relocations" "" \
	"$(grep -Eo 'TEXTREL' <<<"$dynamic" | words)"
# Strong, so that no other definition takes their place, also under
# LD_DYNAMIC_WEAK; under the library's own version, as the default one
# (llvm-nm names the version's own symbol LIBSSP_1.0@@LIBSSP_1.0).
expect "libssp.so exports exactly the seven routines and the overloads' three ends, strong, at LIBSSP_1.0, LIBSSP_1.1 and LIBSSP_1.2" \
	"A:LIBSSP_1.0 A:LIBSSP_1.1 A:LIBSSP_1.2 T:__chk_fail@@LIBSSP_1.0 T:__snprintf_chk@@LIBSSP_1.0 T:__sprintf_chk@@LIBSSP_1.0 T:__ssp_snprintf_chk_at@@LIBSSP_1.2 T:__ssp_sprintf_chk_at@@LIBSSP_1.2 T:__ssp_swprintf_chk_at@@LIBSSP_1.2 T:__swprintf_chk@@LIBSSP_1.1 T:__vsnprintf_chk@@LIBSSP_1.0 T:__vsprintf_chk@@LIBSSP_1.0 T:__vswprintf_chk@@LIBSSP_1.1" \
	"$("$nm" -D --defined-only "$shared" | awk '{n = split($3, v, "@@"); if (n == 2 && v[1] == v[2]) $3 = v[1]; print $2 ":" $3}' | words)"
# The routines' calls of one another are bound when the library is linked:
# no dynamic relocation names a routine of its own.
expect "libssp.so binds the calls between its routines itself" "" \
	"$("$readelf" -rW "$shared" | grep -Eo '\b__(ssp_)?(s|vs|sn|vsn|sw|vsw)printf_chk(_at)?\b|\b__chk_fail\b' | words)"

# Full RELRO: every symbol is bound at load, and every address the dynamic
# linker writes (GOT and PLT slots included) lies in GNU_RELRO, read-only
# from then on.
expect "libssp.so is bound at load" "BIND_NOW" \
	"$(grep -Eo 'BIND_NOW' <<<"$dynamic" | head -n 1)"
relro=$("$readelf" -lW "$shared" | awk '$1 == "GNU_RELRO" {print $3, $6}')
read -r relro_start relro_size <<<"${relro:-0 0}"
outside=$("$readelf" -rW "$shared" | while read -r at _ type _; do
	[[ $at =~ ^[0-9a-f]+$ ]] || continue
	((16#$at < relro_start || 16#$at >= relro_start + relro_size)) && echo "$at:$type"
done | words)
case $processor in
mips)
	# binutils 2.40 makes no GNU_RELRO for MIPS: the GOT, which the dynamic
	# linker fills with no relocations at all, stays writable.
	echo "known: no GNU_RELRO on MIPS (binutils 2.40); the GOT stays writable"
	expect "libssp.so has no dynamic relocation" "" "$outside" ;;
riscv64)
	# binutils 2.40 places RISC-V's .got, PLT slots included, after the end
	# of GNU_RELRO, whatever -z now says: there the GOT stays writable.
	expect "libssp.so has a GNU_RELRO segment" "yes" "$([ -n "$relro" ] && echo yes)"
	got=$("$readelf" -SW "$shared" | awk '$2 == ".got" {print $4, $6}')
	read -r got_start got_size <<<"$got"
	outside=$(for r in $outside; do
		((16#${r%%:*} >= 16#$got_start && 16#${r%%:*} < 16#$got_start + 16#$got_size)) || echo "$r"
	done | words)
	echo "known: RISC-V's .got lies after GNU_RELRO (binutils 2.40); the GOT stays writable"
	expect "libssp.so has no relocation outside GNU_RELRO but in .got" "" "$outside" ;;
*)
	expect "libssp.so has a GNU_RELRO segment" "yes" "$([ -n "$relro" ] && echo yes)"
	expect "libssp.so has no relocation outside GNU_RELRO" "" "$outside" ;;
esac

# What musl's dynamic linker gives malloc of the library's writable pages:
# the parts of their first and last pages (4 KiB) that no section takes and
# that RELRO, rounded inward to whole pages, does not cover.  It allocates
# its record of the library after taking them, from whatever it took; with
# nothing taken, the record comes from the program's heap and changes how
# malloc handles the program's own allocations.  All of a page but a byte
# (layout.ld) is what mallocng cuts into groups of 2048, 1024, 512, 256, 144
# and 80 bytes (4064): the record, 368 bytes and its path on 64-bit targets,
# about 200 and its path on 32-bit ones, finds its size among them.
page=4096 donated=0
reclaim() { # start, end: what the loader takes of [start, end)
	local start=$1 end=$2
	((start >= ro_start && start < ro_end)) && start=$ro_end
	((end >= ro_start && end < ro_end)) && end=$ro_start
	start=$(((start + 15) & -16)) end=$((end & -16))
	((end - start > donated)) && donated=$((end - start))
}
ro_start=$((relro_start & -page)) ro_end=$(((relro_start + relro_size) & -page))
while read -r start size; do
	reclaim $((start & -page)) $((start))
	reclaim $((start + size)) $(((start + size + page - 1) & -page))
done < <("$readelf" -lW "$shared" | awk '$1 == "LOAD" && $7 ~ /W/ {print $3, $6}')
expect "musl's loader gives malloc all but a byte of a page of libssp.so's writable pages" \
	"at least 4064 bytes" "$( ((donated >= 4064)) && echo "at least 4064" || echo "$donated") bytes"

echo "$failures failed"
exit $((failures > 0))
