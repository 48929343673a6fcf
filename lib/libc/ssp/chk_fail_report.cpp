// SPDX-License-Identifier: MIT
// chk_fail_report.cpp: __chk_fail's line: the program, the routine that
// caught the overflow, and the call site as a module, an offset in it and
// the module's build-id, found in /proc/self/maps and in the module's own
// mapped image with plain system calls, into buffers on the stack.

#include "chk_fail_report.h"

#include "chk_fail_maps.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <unistd.h>

__asm__(".ident \"$Id$\"");

namespace {

// The bounds of the line's parts: the program's name (cut at its end), the
// module's path (SSP_MAPS_PATH_MAX, its tail kept), the build-id (a SHA-1's
// 20 bytes are usual).
constexpr size_t kNameMax = 64, kBuildIdMax = 32;

// Appends to the line; text that the process does not control goes through
// Shown, with its control characters, a newline among them, as '?'.
struct Line {
	char *end;
	void Put(const char *s)
	{
		while (*s != '\0')
			*end++ = *s++;
	}
	// s may be end itself: the text shown in place.
	void Shown(const char *s, size_t max)
	{
		for (size_t n = 0; n < max && s[n] != '\0'; ++n)
			*end++ = static_cast<unsigned char>(s[n]) < 0x20 || s[n] == 0x7f
			                 ? '?' : s[n];
	}
	// Its digits counted first, then written from the last: no buffer,
	// and division by a constant only (no run-time division routine).
	void Decimal(unsigned long v)
	{
		char *p = end;
		for (unsigned long rest = v; (rest /= 10) != 0;)
			++p;
		end = p + 1;
		do
			*p-- = static_cast<char>('0' + v % 10);
		while ((v /= 10) != 0);
	}
	void Hex(uintptr_t v, int digits = 0)
	{
		while (digits < static_cast<int>(sizeof v * 2) &&
		       (v >> (digits * 4)) != 0)
			++digits;
		while (digits-- > 0)
			*end++ = "0123456789abcdef"[(v >> (digits * 4)) & 0xf];
	}
};

// Where the site lies: the mapping of a file that holds it, that file's
// image of its start (its mapping at file offset 0), with its ELF header and
// program headers, and the load bias that turns the module's own addresses
// into the process's.
struct Module {
	ssp_maps_site maps;
	uintptr_t bias;
	const ElfW(Phdr) *ph;
	unsigned phnum;
};

// The module is taken only where all of this holds: the site's mapping is a
// file's; the image before it is the same file's (device and inode),
// readable, from offset 0, and holds an ELF header of this process's kind
// and its program headers; and the site's mapping is what a loaded segment
// of that image, executable, would map there.  Anything else, whatever its
// cause, leaves the line without location.
bool Find(uintptr_t at, Module &mod, char *path, char *chunk, size_t chunk_size)
{
	int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	const bool found = __ssp_maps_find(fd, at, &mod.maps, path, chunk, chunk_size);
	close(fd);
	const ssp_mapping &site = mod.maps.site, &image = mod.maps.image;
	if (!found || !mod.maps.absolute || site.inode == 0 || image.end == 0 ||
	    image.inode != site.inode || image.dev_major != site.dev_major ||
	    image.dev_minor != site.dev_minor || !image.readable ||
	    image.start > site.start || image.end - image.start < sizeof(ElfW(Ehdr)))
		return false;
	const size_t size = image.end - image.start;
	const auto *eh = reinterpret_cast<const ElfW(Ehdr) *>(image.start);
	if (eh->e_ident[EI_MAG0] != ELFMAG0 || eh->e_ident[EI_MAG1] != ELFMAG1 ||
	    eh->e_ident[EI_MAG2] != ELFMAG2 || eh->e_ident[EI_MAG3] != ELFMAG3 ||
	    eh->e_ident[EI_CLASS] != (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32) ||
	    eh->e_phentsize != sizeof(ElfW(Phdr)) || eh->e_phoff > size ||
	    eh->e_phnum > (size - eh->e_phoff) / sizeof(ElfW(Phdr)))
		return false;
	mod.ph = reinterpret_cast<const ElfW(Phdr) *>(image.start + eh->e_phoff);
	mod.phnum = eh->e_phnum;
	// The image at offset 0 is the first loaded segment's page at file
	// offset 0: its addresses less the bias are the module's own.
	unsigned i = 0;
	while (i < mod.phnum && mod.ph[i].p_type != PT_LOAD)
		++i;
	if (i == mod.phnum)
		return false;
	mod.bias = image.start - static_cast<uintptr_t>(mod.ph[i].p_vaddr - mod.ph[i].p_offset);
	// A segment maps file offset p_offset at p_vaddr: the site's mapping
	// must keep the same distance between file offset and address.
	const uintptr_t distance = site.start - mod.bias - static_cast<uintptr_t>(site.offset);
	const uintptr_t own = at - mod.bias;
	for (; i < mod.phnum; ++i) {
		const ElfW(Phdr) &seg = mod.ph[i];
		if (seg.p_type == PT_LOAD && (seg.p_flags & PF_X) != 0 &&
		    static_cast<uintptr_t>(seg.p_vaddr - seg.p_offset) == distance &&
		    own >= seg.p_vaddr && own - seg.p_vaddr < seg.p_filesz)
			return true;
	}
	return false;
}

// The module's GNU build-id, from its notes within the image of its start;
// its length (0: none found).
size_t BuildId(const Module &mod, const unsigned char *&id)
{
	const ElfW(Phdr) *ph = mod.ph;
	for (unsigned i = 0; i < mod.phnum; ++i) {
		const uintptr_t from = mod.bias + ph[i].p_vaddr, to = from + ph[i].p_filesz;
		if (ph[i].p_type != PT_NOTE || from < mod.maps.image.start || to > mod.maps.image.end ||
		    to < from)
			continue;
		const uintptr_t align = ph[i].p_align == 8 ? 8 : 4;
		// Each size within what is left of the notes, so that no sum wraps.
		for (uintptr_t n = from; to - n >= sizeof(ElfW(Nhdr));) {
			const auto *note = reinterpret_cast<const ElfW(Nhdr) *>(n);
			const uintptr_t name = n + sizeof *note;
			if (note->n_namesz > to - name || note->n_descsz > to - name)
				break;
			const uintptr_t desc = (name + note->n_namesz + align - 1) & ~(align - 1);
			const uintptr_t next = (desc + note->n_descsz + align - 1) & ~(align - 1);
			if (next > to || next <= n)
				break;
			const char *s = reinterpret_cast<const char *>(name);
			if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
			    s[0] == 'G' && s[1] == 'N' && s[2] == 'U' && s[3] == '\0' &&
			    note->n_descsz > 0) {
				id = reinterpret_cast<const unsigned char *>(desc);
				return note->n_descsz < kBuildIdMax ? note->n_descsz : kBuildIdMax;
			}
			n = next;
		}
	}
	return 0;
}

// Names in place, not pointers: no relocation for the dynamic linker.
const char kRoutines[][16] = {
	"a checked call", "__sprintf_chk", "__vsprintf_chk", "__snprintf_chk",
	"__vsnprintf_chk", "__swprintf_chk", "__vswprintf_chk",
};

} // namespace

size_t __ssp_report_line(char *buf, ssp_routine routine, const void *site) noexcept
{
	// The program's name is whatever its caller made argv[0].
	Line line{buf};
	line.Put("ssp: ");
	if (const char *name = program_invocation_short_name;
	    name != nullptr && *name != '\0')
		line.Shown(name, kNameMax);
	line.Put("[");
	line.Decimal(static_cast<unsigned long>(syscall(SYS_getpid)));
	line.Put("]: ");
	line.Put(kRoutines[routine]);
	line.Put(" caught a buffer overflow");

	// The site is the return address, just past the call: one byte back
	// lies within the call itself (on ARM, once bit 0, which says the
	// caller is Thumb code, is cleared).  Offsets only: no address of a
	// module that may be mapped elsewhere next time.
	uintptr_t at = reinterpret_cast<uintptr_t>(site);
#ifdef __arm__
	at &= ~static_cast<uintptr_t>(1);
#endif
	// The path is read into the line where it is shown, and left there
	// only where the module is taken; the text of /proc/self/maps, in
	// chunks into the line's end, past the longest path (the prefix takes
	// at most 127 bytes: 128 are left).  The line's buffer is all the
	// stack that reading takes, besides its state.
	Module mod;
	char *const location = line.end;
	line.Put(" at ");
	char *const chunk = line.end + SSP_MAPS_PATH_MAX + 1;
	if (site == nullptr ||
	    !Find(at - 1, mod, line.end, chunk, static_cast<size_t>(buf + kLineSize - chunk))) {
		line.end = location;
	} else {
		line.Shown(line.end, SSP_MAPS_PATH_MAX);
		line.Put("+0x");
		line.Hex(at - 1 - mod.bias);
		const unsigned char *id;
		if (size_t n = BuildId(mod, id)) {
			line.Put(" (build-id ");
			for (size_t i = 0; i < n; ++i)
				line.Hex(id[i], 2);
			line.Put(")");
		}
	}
	line.Put("; aborting\n");
	return static_cast<size_t>(line.end - buf);
}
