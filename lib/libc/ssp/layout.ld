/* SPDX-License-Identifier: MIT */
/* The library's writable data past the read-only-after-relocation part, in
 * one section of the file, starting a page.  Without writable data of its
 * own past RELRO, all of libssp.so's writable pages are RELRO, which ends on
 * a page boundary: musl's dynamic linker, which hands the unused ends of
 * each library's writable pages to malloc before it allocates its own record
 * of the library, then finds nothing to hand over, and the record and the
 * library's list of dependencies come from the program's heap instead,
 * changing how malloc sizes and frees the groups of the program's own
 * allocations.  A byte here, and __chk_fail's word (its .bss, held in the
 * file with it, so that no loader maps an anonymous page for it), end the
 * writable segment just past the start of a page, the rest of which goes to
 * malloc, as with any library that has data.  Where RELRO ends the writable
 * sections, on a page boundary, the alignment costs nothing; where the GOT
 * lies past RELRO (RISC-V) or there is no RELRO (MIPS), it costs less than a
 * page. */
SECTIONS
{
  .data.gap ALIGN(CONSTANT(COMMONPAGESIZE)) : { BYTE(0) *(.bss .bss.*) }
}
INSERT BEFORE .bss;
