// SPDX-License-Identifier: MIT
// chk_fail_maps.cpp: the failure report's reader of /proc/self/maps: the
// mapping that holds the call site, or each mapping in turn, read in chunks
// of the caller's buffer with the plain system call (which no sanitizer's
// wrapper sees: the helper reads the map while it lets go of memory) and
// parsed a byte at a time, so that a line of any length, and any bytes a
// path may hold, never start a line of their own.

#include "chk_fail_maps.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

__asm__(".ident \"$Id$\"");

namespace {

// The fields of a line in their order; Skip: the rest of a line that is not
// a well-formed mapping, or that needs no more reading.
enum Field : unsigned char { Start, End, Perms, Offset, Major, Minor, Inode, Blank, Path, Skip };

// The line being read is found.site itself: the last one read when the
// site's has been.  With visit, each mapping read is handed to it, and none
// holds the site.
struct Reader {
	uintptr_t at;
	ssp_maps_site &found;
	char *path;
	void (*visit)(const ssp_mapping *, void *) = nullptr;
	void *context = nullptr;
	Field field = Start;
	unsigned digits = 0;
	uint64_t value = 0;
	size_t path_len = 0;
	bool holds_site = false;

	// Appends c to the number being read; false where c is no digit of
	// base or the number outgrows what the field holds.
	bool Digit(char c, unsigned base, uint64_t max)
	{
		unsigned d = c >= '0' && c <= '9' ? c - '0'
		           : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : base;
		if (d >= base || value > (max - d) / base)
			return false;
		value = value * base + d, ++digits;
		return true;
	}

	// Ends the number being read at its separator; false where it had no
	// digit.
	template <class T>
	bool Take(T &to, Field next)
	{
		if (digits == 0)
			return false;
		to = static_cast<T>(value), value = 0, digits = 0, field = next;
		return true;
	}

	// The inode ends the numbers: whether the line's mapping holds the
	// site is known before its path.
	bool TakeInode()
	{
		holds_site = found.site.start <= at && at < found.site.end;
		return Take(found.site.inode, Blank);
	}

	// The path into path as a ring of its last SSP_MAPS_PATH_MAX
	// bytes, turned in place at the end so that they read in order after
	// "...".
	void PathByte(char c)
	{
		if (path_len == 0)
			found.absolute = c == '/';
		path[path_len++ % SSP_MAPS_PATH_MAX] = c;
	}
	void PathEnd()
	{
		char *p = path;
		if (path_len <= SSP_MAPS_PATH_MAX) {
			p[path_len] = '\0';
			return;
		}
		const size_t n = SSP_MAPS_PATH_MAX, oldest = path_len % n;
		auto reverse = [p](size_t from, size_t to) {
			while (from + 1 < to) {
				char c = p[from];
				p[from++] = p[--to];
				p[to] = c;
			}
		};
		reverse(0, oldest);
		reverse(oldest, n);
		reverse(0, n);
		p[0] = p[1] = p[2] = '.';
		p[n] = '\0';
	}

	// A line's end: whether its mapping holds the site.
	bool LineEnd(bool complete)
	{
		bool site = complete && holds_site;
		if (complete && visit != nullptr)
			visit(&found.site, context);
		if (complete && found.site.offset == 0 && found.site.inode != 0 &&
		    found.site.start <= at)
			found.image = found.site;
		if (site) {
			PathEnd();
			return true;
		}
		found.site = {}, field = Start, value = 0, digits = 0, path_len = 0, holds_site = false;
		return false;
	}

	// One byte of the text; whether the site's line has ended with it.
	bool Byte(char c)
	{
		if (c == '\n')
			return LineEnd(field == Blank || field == Path ||
			               (field == Inode && TakeInode()));
		bool ok = true;
		switch (field) {
		case Start:
			ok = c == '-' ? Take(found.site.start, End) : Digit(c, 16, UINTPTR_MAX);
			break;
		case End:
			ok = c == ' ' ? Take(found.site.end, Perms) : Digit(c, 16, UINTPTR_MAX);
			break;
		case Perms:
			if (digits == 4) {
				ok = c == ' ';
				digits = 0, field = Offset;
			} else {
				ok = c == "rwxp"[digits] || c == '-' || (digits == 3 && c == 's');
				if (digits == 0)
					found.site.readable = c == 'r';
				else if (digits == 1)
					found.site.writable = c == 'w';
				else if (digits == 3)
					found.site.shared = c == 's';
				++digits;
			}
			break;
		case Offset:
			ok = c == ' ' ? Take(found.site.offset, Major) : Digit(c, 16, UINT64_MAX);
			break;
		case Major:
			ok = c == ':' ? Take(found.site.dev_major, Minor) : Digit(c, 16, ~0U);
			break;
		case Minor:
			ok = c == ' ' ? Take(found.site.dev_minor, Inode) : Digit(c, 16, ~0U);
			break;
		case Inode:
			ok = c == ' ' ? TakeInode() : Digit(c, 10, UINT64_MAX);
			break;
		case Blank:
			if (c == ' ')
				break;
			field = Path;
			[[fallthrough]];
		case Path:
			if (holds_site)
				PathByte(c);
			break;
		case Skip:
			break;
		}
		if (!ok)
			field = Skip;
		return false;
	}
};

} // namespace

namespace {

// Inlined into each entry: the reader stays in the entry's own frame, which
// then holds no object whose address escapes (Clang guards a frame that
// hands one to a call).
[[gnu::always_inline]] inline bool Read(int fd, Reader &reader, char *chunk, size_t chunk_size)
{
	reader.found.site = {};
	reader.found.image.end = 0;
	reader.found.absolute = false;
	for (;;) {
		long r = syscall(SYS_read, fd, chunk, chunk_size);
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			return false;
		for (long i = 0; i < r; ++i)
			if (reader.Byte(chunk[i]))
				return true;
	}
}

} // namespace

bool __ssp_maps_find(int fd, uintptr_t at, ssp_maps_site *found, char *path,
                     char *chunk, size_t chunk_size) noexcept
{
	Reader reader{at, *found, path};
	return Read(fd, reader, chunk, chunk_size);
}

// No mapping holds UINTPTR_MAX, its end being past it: no path is kept.
void __ssp_maps_each(int fd, void (*visit)(const ssp_mapping *, void *), void *context,
                     char *chunk, size_t chunk_size) noexcept
{
	ssp_maps_site scratch;
	Reader reader{UINTPTR_MAX, scratch, nullptr, visit, context};
	Read(fd, reader, chunk, chunk_size);
}
