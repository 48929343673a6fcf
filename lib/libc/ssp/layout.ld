/* SPDX-License-Identifier: MIT */
/* One byte of writable data past the read-only-after-relocation part of the
 * library.  Without data of its own, all of libssp.so's writable pages are
 * RELRO, which ends on a page boundary: musl's dynamic linker, which hands
 * the unused ends of each library's writable pages to malloc before it
 * allocates its own record of the library, then finds nothing to hand over,
 * and the record and the library's list of dependencies come from the
 * program's heap instead, changing how malloc sizes and frees the groups
 * of the program's own allocations.  This byte ends the writable segment at
 * the start of a page, the rest of which goes to malloc, as with any library
 * that has data.  Where RELRO ends the writable sections, on a page boundary,
 * the alignment costs nothing; where the GOT lies past RELRO (RISC-V) or
 * there is no RELRO (MIPS), it costs less than a page. */
SECTIONS
{
  .data.gap ALIGN(CONSTANT(COMMONPAGESIZE)) : { BYTE(0) }
}
INSERT AFTER .bss;
