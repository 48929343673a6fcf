/* SPDX-License-Identifier: MIT */
/* chk_fail_maps.h: the failure report's reader of /proc/self/maps, which
 * finds the mapping that holds an address.  Plain C, so that the tests of
 * every C library can feed it crafted text through a descriptor. */
#ifndef SSP_CHK_FAIL_MAPS_H
#define SSP_CHK_FAIL_MAPS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define SSP_MAPS_PART extern "C" __attribute__((__visibility__("hidden")))
#define SSP_MAPS_NOEXCEPT noexcept
#else
#include <stdbool.h>
#define SSP_MAPS_PART __attribute__((__visibility__("hidden")))
#define SSP_MAPS_NOEXCEPT
#endif

/* The bytes of a module's path that the line shows: a longer one keeps its
 * last bytes, the file's name, behind "..." (which no path the kernel shows
 * for a file starts with). */
#define SSP_MAPS_PATH_MAX 256

/* One line of /proc/self/maps: "START-END PERMS OFFSET MAJ:MIN INODE PATH". */
struct ssp_mapping {
	uintptr_t start, end;
	uint64_t offset;
	uint64_t inode; /* as wide as a 64-bit host's, under an emulator too */
	unsigned dev_major, dev_minor;
	bool readable, writable, shared;
};

struct ssp_maps_site {
	/* The first mapping that holds the address. */
	struct ssp_mapping site;
	/* The last mapping of a file (inode not 0) at file offset 0 before it,
	 * or it: where the site's module starts, if it is the same file (an
	 * anonymous gap between a module's mappings hides nothing); image.end 0
	 * where there was none. */
	struct ssp_mapping image;
	/* Whether the site's path was absolute (a file's, not "[vdso]" or the
	 * like). */
	bool absolute;
};

/* Reads fd (the text of /proc/self/maps) from where it stands, chunk_size
 * bytes at a time into chunk, line by line whatever their length, until the
 * mapping that holds at; whether one does.  Its path goes to path
 * (SSP_MAPS_PATH_MAX + 1 bytes, apart from chunk), whole, or "..." and its
 * last bytes, and a NUL.  A line that is not a well-formed mapping is
 * skipped to its end, never read from its middle.  The buffers are the
 * caller's, so that the failure line's own can hold them. */
SSP_MAPS_PART bool __ssp_maps_find(int fd, uintptr_t at, struct ssp_maps_site *found,
                                   char *path, char *chunk,
                                   size_t chunk_size) SSP_MAPS_NOEXCEPT;

/* Reads fd the same way to its end, and calls visit with context on each
 * well-formed mapping, in order. */
SSP_MAPS_PART void __ssp_maps_each(int fd, void (*visit)(const struct ssp_mapping *, void *),
                                   void *context, char *chunk,
                                   size_t chunk_size) SSP_MAPS_NOEXCEPT;

#endif
