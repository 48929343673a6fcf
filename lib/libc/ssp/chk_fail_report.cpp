// SPDX-License-Identifier: MIT
// chk_fail_report.cpp: __chk_fail's line: the program, the routine that
// caught the overflow, and the call site as a module, an offset in it and
// the module's build-id, found in /proc/self/maps and in the module's own
// mapped image with plain system calls, into buffers on the stack.

#include "chk_fail_report.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <unistd.h>

__asm__(".ident \"$Id$\"");

namespace {

// The bounds of the line's parts: the program's name and the module's path
// (cut from their start), the build-id (a SHA-1's 20 bytes are usual).
constexpr size_t kNameMax = 64, kPathMax = 256, kBuildIdMax = 32;

// Appends to the line; text that the process does not control goes through
// Shown, with its control characters as '?'.
struct Line {
	char *end;
	void Put(const char *s)
	{
		while (*s != '\0')
			*end++ = *s++;
	}
	void Shown(const char *s, size_t max)
	{
		for (size_t n = 0; n < max && s[n] != '\0' && s[n] != '\n'; ++n)
			*end++ = static_cast<unsigned char>(s[n]) < 0x20 || s[n] == 0x7f
			                 ? '?' : s[n];
	}
	void Decimal(unsigned long v)
	{
		char digits[24];
		int n = 0;
		do
			digits[n++] = static_cast<char>('0' + v % 10);
		while ((v /= 10) != 0);
		while (n > 0)
			*end++ = digits[--n];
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

// One line of /proc/self/maps: "START-END PERMS OFFSET MAJ:MIN INODE PATH".
struct Mapping {
	uintptr_t start, end, offset;
	unsigned long dev_major, dev_minor, inode;
	bool readable;
	char path[kPathMax + 1];
};

uintptr_t Number(const char *&s, int base)
{
	uintptr_t v = 0;
	for (;; ++s) {
		int d = *s >= '0' && *s <= '9' ? *s - '0'
		      : base == 16 && *s >= 'a' && *s <= 'f' ? *s - 'a' + 10 : -1;
		if (d < 0)
			return v;
		v = v * base + d;
	}
}

void Parse(const char *s, Mapping &m)
{
	m.start = Number(s, 16);
	m.end = Number(++s, 16);
	m.readable = s[1] == 'r';
	s += 6;
	m.offset = Number(s, 16);
	m.dev_major = Number(++s, 16);
	m.dev_minor = Number(++s, 16);
	m.inode = Number(++s, 10);
	while (*s == ' ')
		++s;
	size_t n = 0;
	while (n < kPathMax && s[n] != '\0' && s[n] != '\n')
		m.path[n] = s[n], ++n;
	m.path[n] = '\0';
}

// Calls visit on each mapping of /proc/self/maps until it returns true;
// whether one did.  A line longer than the buffer is cut: its path is.
template <class Visit>
bool EachMapping(Visit visit)
{
	int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	char buf[1024];
	size_t have = 0;
	bool cut = false, found = false;
	Mapping m;
	while (!found) {
		ssize_t r = read(fd, buf + have, sizeof buf - 1 - have);
		if (r <= 0)
			break;
		have += static_cast<size_t>(r);
		size_t from = 0, at = 0;
		for (; at < have && !found; ++at) {
			if (buf[at] != '\n')
				continue;
			buf[at] = '\0';
			if (!cut) {
				Parse(buf + from, m);
				found = visit(m);
			}
			cut = false;
			from = at + 1;
		}
		if (from == 0 && have == sizeof buf - 1) {
			buf[have] = '\0';
			Parse(buf, m);
			found = visit(m);
			cut = true;
			from = have;
		}
		for (at = from; at < have; ++at)
			buf[at - from] = buf[at];
		have -= from;
	}
	close(fd);
	return found;
}

// Where site lies: the module (a file mapped at a path), the image of its
// start (its mapping at file offset 0), and site's offset in the module's
// own addresses, which the ELF program headers there give.
struct Module {
	Mapping file;
	uintptr_t base, image_end, bias;
};

bool Find(const void *site, Module &mod)
{
	const uintptr_t at = reinterpret_cast<uintptr_t>(site);
	if (!EachMapping([&](const Mapping &m) {
		    if (at < m.start || at >= m.end)
			    return false;
		    mod.file = m;
		    return true;
	    }) || mod.file.path[0] != '/' || mod.file.inode == 0)
		return false;
	mod.base = 0;
	EachMapping([&](const Mapping &m) {
		if (m.offset == 0 && m.inode == mod.file.inode && m.readable &&
		    m.dev_major == mod.file.dev_major && m.dev_minor == mod.file.dev_minor &&
		    m.start <= at && m.start >= mod.base) {
			mod.base = m.start;
			mod.image_end = m.end;
		}
		return false;
	});
	if (mod.base == 0 || mod.image_end - mod.base < sizeof(ElfW(Ehdr)))
		return false;
	const auto *eh = reinterpret_cast<const ElfW(Ehdr) *>(mod.base);
	if (eh->e_ident[EI_MAG0] != ELFMAG0 || eh->e_ident[EI_MAG1] != ELFMAG1 ||
	    eh->e_ident[EI_MAG2] != ELFMAG2 || eh->e_ident[EI_MAG3] != ELFMAG3 ||
	    eh->e_phentsize != sizeof(ElfW(Phdr)) ||
	    eh->e_phoff + eh->e_phnum * sizeof(ElfW(Phdr)) > mod.image_end - mod.base)
		return false;
	// The mapping at offset 0 is the image of the first loaded segment's
	// page at file offset 0.
	const auto *ph = reinterpret_cast<const ElfW(Phdr) *>(mod.base + eh->e_phoff);
	for (int i = 0; i < eh->e_phnum; ++i)
		if (ph[i].p_type == PT_LOAD) {
			mod.bias = mod.base - (ph[i].p_vaddr - ph[i].p_offset);
			return true;
		}
	return false;
}

// The module's GNU build-id, from its notes within the image of its start;
// its length (0: none found).
size_t BuildId(const Module &mod, const unsigned char *&id)
{
	const auto *eh = reinterpret_cast<const ElfW(Ehdr) *>(mod.base);
	const auto *ph = reinterpret_cast<const ElfW(Phdr) *>(mod.base + eh->e_phoff);
	for (int i = 0; i < eh->e_phnum; ++i) {
		const uintptr_t from = mod.bias + ph[i].p_vaddr, to = from + ph[i].p_filesz;
		if (ph[i].p_type != PT_NOTE || from < mod.base || to > mod.image_end ||
		    to < from)
			continue;
		const uintptr_t align = ph[i].p_align == 8 ? 8 : 4;
		for (uintptr_t n = from; n + sizeof(ElfW(Nhdr)) <= to;) {
			const auto *note = reinterpret_cast<const ElfW(Nhdr) *>(n);
			const uintptr_t name = n + sizeof *note;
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
	Module mod;
	if (site != nullptr && Find(site, mod)) {
		line.Put(" at ");
		line.Shown(mod.file.path, kPathMax);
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
