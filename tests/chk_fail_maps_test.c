/* SPDX-License-Identifier: MIT */
/*
 * chk_fail_maps_test: the failure report's reader of /proc/self/maps, fed
 * crafted text through a descriptor: a table of hostile texts, the same
 * shifted so that each line is split across reads at every position, and
 * random texts (random lengths, random bytes in paths, fake lines inside
 * paths) against a plain reference reading, through a file and through a
 * pipe written in random pieces.  It finds the first mapping that holds the
 * address, the last one of a file at offset 0 before it, and the site's path, whole
 * or "..." and its tail, whatever the text holds, and never takes a part of
 * a line for a line.  Then the report's line for sites of this process's
 * own map: a location only where a loaded, executable segment of an ELF
 * image holds the site.
 *
 *     chk_fail_maps_test [TRIALS]   prints each case and "N passed, N failed"
 */
#include "../lib/libc/ssp/chk_fail_maps.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

/* The report's line (its routine as a number: 1 is __sprintf_chk). */
size_t __ssp_report_line(char *line, unsigned char routine, const void *site);

static int passed, failed;

static void report(int ok, const char *what)
{
	printf("%s: %s\n", ok ? "ok" : "FAIL", what);
	if (ok)
		++passed;
	else
		++failed;
}

/* A text in a growing buffer. */
struct text {
	char *s;
	size_t n, cap;
};

static void add(struct text *t, const char *s, size_t n)
{
	if (t->n + n + 1 > t->cap) {
		t->cap = (t->n + n + 1) * 2;
		t->s = realloc(t->s, t->cap);
		if (t->s == NULL)
			abort();
	}
	memcpy(t->s + t->n, s, n);
	t->n += n;
	t->s[t->n] = '\0';
}

static void adds(struct text *t, const char *s) { add(t, s, strlen(s)); }

/* A line as the kernel writes it: the path at column 73, after padding. */
static void mapping(struct text *t, uintptr_t start, uintptr_t end, const char *perms,
                    unsigned long long offset, unsigned dev_major, unsigned dev_minor,
                    unsigned long long inode, const char *path, size_t path_len)
{
	char head[128];
	int n = snprintf(head, sizeof head, "%08lx-%08lx %s %08llx %02x:%02x %llu ",
	                 (unsigned long)start, (unsigned long)end, perms, offset,
	                 dev_major, dev_minor, inode);
	add(t, head, (size_t)n);
	if (path_len > 0) {
		while (n++ < 73)
			add(t, " ", 1);
		add(t, path, path_len);
	}
	add(t, "\n", 1);
}

/* A temporary file holding the text, read from its start. */
static int file_of(const struct text *t)
{
	FILE *f = tmpfile();
	int fd;
	if (f == NULL || fwrite(t->s, 1, t->n, f) != t->n || fflush(f) != 0)
		abort();
	fd = dup(fileno(f));
	fclose(f);
	lseek(fd, 0, SEEK_SET);
	return fd;
}

static unsigned long long seed = 88172645463325252ull;
static unsigned next_random(void)
{
	seed ^= seed << 13;
	seed ^= seed >> 7;
	seed ^= seed << 17;
	return (unsigned)(seed >> 16);
}

/* The text through a pipe, written by a child in random pieces of 1 to 300
 * bytes, so that the reader's reads end anywhere. */
static int pipe_of(const struct text *t, pid_t *writer)
{
	int fds[2];
	if (pipe(fds) != 0)
		abort();
	*writer = fork();
	if (*writer == 0) {
		size_t at = 0;
		close(fds[0]);
		signal(SIGPIPE, SIG_DFL);
		while (at < t->n) {
			size_t piece = 1 + next_random() % 300;
			ssize_t w;
			if (piece > t->n - at)
				piece = t->n - at;
			w = write(fds[1], t->s + at, piece);
			if (w <= 0)
				_exit(0);
			at += (size_t)w;
			if (next_random() % 16 == 0)
				usleep(20);
		}
		_exit(0);
	}
	close(fds[1]);
	return fds[0];
}

/* What the reader should find. */
struct want {
	bool found;
	uintptr_t start, end;
	unsigned long long offset;
	unsigned dev_major, dev_minor;
	unsigned long long inode;
	bool readable;
	uintptr_t image_start; /* 0 with image_end 0: none */
	uintptr_t image_end;
	const char *path; /* NULL: not compared */
	size_t path_len;
	bool absolute;
};

/* The path as the line shows it: whole up to SSP_MAPS_PATH_MAX bytes, else
 * "..." and its last bytes. */
static size_t shown(const char *path, size_t n, char *out)
{
	if (n <= SSP_MAPS_PATH_MAX) {
		memcpy(out, path, n);
		return n;
	}
	memcpy(out, "...", 3);
	memcpy(out + 3, path + n - (SSP_MAPS_PATH_MAX - 3), SSP_MAPS_PATH_MAX - 3);
	return SSP_MAPS_PATH_MAX;
}

/* Whether what the reader found from fd, reading chunk bytes at a time, is
 * what w says; why not in why. */
static int finds(int fd, size_t chunk, uintptr_t at, const struct want *w, char *why, size_t size)
{
	char chunks[256];
	struct ssp_maps_site got;
	char path[SSP_MAPS_PATH_MAX + 1], got_path[SSP_MAPS_PATH_MAX + 1];
	bool found;
	memset(&got, 0x5a, sizeof got);
	memset(got_path, 0x5a, sizeof got_path);
	found = __ssp_maps_find(fd, at, &got, got_path, chunks, chunk);
	*why = '\0';
	if (found != w->found)
		snprintf(why, size, "found %d, not %d", found, w->found);
	else if (!found)
		return 1;
	else if (got.site.start != w->start || got.site.end != w->end ||
	         got.site.offset != w->offset || got.site.dev_major != w->dev_major ||
	         got.site.dev_minor != w->dev_minor || got.site.inode != w->inode ||
	         got.site.readable != w->readable)
		snprintf(why, size, "site %lx-%lx off %llx dev %x:%x inode %llu r%d",
		         (unsigned long)got.site.start, (unsigned long)got.site.end,
		         (unsigned long long)got.site.offset, got.site.dev_major,
		         got.site.dev_minor, (unsigned long long)got.site.inode, got.site.readable);
	else if (got.image.end != w->image_end ||
	         (w->image_end != 0 && got.image.start != w->image_start))
		snprintf(why, size, "image %lx-%lx, not %lx-%lx",
		         (unsigned long)got.image.start, (unsigned long)got.image.end,
		         (unsigned long)w->image_start, (unsigned long)w->image_end);
	else if (w->path != NULL &&
	         (memcpy(path, w->path, w->path_len), path[w->path_len] = '\0',
	          memcmp(got_path, path, w->path_len + 1) != 0 ||
	          got.absolute != w->absolute))
	{
		size_t i, n = strnlen(got_path, sizeof got_path);
		for (i = 0; i < n; ++i) /* printed as text */
			if ((unsigned char)got_path[i] < 0x20 || (unsigned char)got_path[i] >= 0x7f)
				got_path[i] = '?';
		snprintf(why, size, "path '%.60s...' (%zu bytes), absolute %d",
		         got_path, n, got.absolute);
	}
	return *why == '\0';
}

/* The fake line of a crafted path: what a reader that starts a line in the
 * middle of another would take for a mapping. */
static const char fake[] = "400000-ffffffffffffffff r-xp 00000000 00:00 1 /x";

#define SITE 0x7f001234u

/* The table: each text ends with a few plain lines; the site is SITE. */
struct hostile {
	const char *name;
	void (*make)(struct text *t, struct want *w);
};

/* A module's lines, an anonymous gap between its first two, the site in its
 * second: the usual case. */
static void plain(struct text *t, struct want *w)
{
	static const char lib[] = "/usr/lib/libx.so.1";
	mapping(t, 0x7f000000u, 0x7f000800u, "r--p", 0, 8, 1, 4242, lib, sizeof lib - 1);
	mapping(t, 0x7f000800u, 0x7f001000u, "---p", 0, 0, 0, 0, "", 0); /* a gap */
	mapping(t, 0x7f001000u, 0x7f003000u, "r-xp", 0x1000, 8, 1, 4242, lib, sizeof lib - 1);
	mapping(t, 0x7f003000u, 0x7f004000u, "rw-p", 0x3000, 8, 1, 4242, lib, sizeof lib - 1);
	*w = (struct want){true, 0x7f001000u, 0x7f003000u, 0x1000, 8, 1, 4242, true,
	                   0x7f000000u, 0x7f000800u, lib, sizeof lib - 1, true};
}

/* A long path whose text from the reader's old chunk boundary on, and from
 * every column around it, is a fake line that holds the site. */
static void fakes_in_path(struct text *t, struct want *w)
{
	struct text path = {0};
	int col;
	adds(&path, "/tmp/crafted");
	for (col = 0; col < 40; ++col) {
		char pad[64];
		memset(pad, 'p', sizeof pad);
		add(&path, pad, (size_t)(col % 7) + 1);
		adds(&path, fake);
		adds(&path, "/");
	}
	adds(&path, "file");
	mapping(t, 0x10000u, 0x11000u, "r--p", 0, 0, 42, 99, path.s, path.n);
	plain(t, w);
	free(path.s);
}

/* The same with the fake at offset 0 of a real-looking file, before a site
 * that has no image of its own: the fake is not taken for one. */
static void fake_image_in_path(struct text *t, struct want *w)
{
	struct text path = {0};
	char pad[1200];
	memset(pad, 'q', sizeof pad);
	adds(&path, "/tmp/");
	add(&path, pad, 1023 - 73 - 5);
	adds(&path, "7f000000-7f001000 r--p 00000000 08:01 4242 /usr/lib/libx.so.1/");
	add(&path, pad, sizeof pad);
	mapping(t, 0x10000u, 0x11000u, "r--p", 0x5000, 0, 42, 99, path.s, path.n);
	mapping(t, 0x7f001000u, 0x7f003000u, "r-xp", 0x1000, 8, 1, 4242, "/usr/lib/libx.so.1", 18);
	*w = (struct want){true, 0x7f001000u, 0x7f003000u, 0x1000, 8, 1, 4242, true,
	                   0, 0, "/usr/lib/libx.so.1", 18, true};
	free(path.s);
}

/* A path as long as a path can be, of every byte but the newline, is the
 * site's: its last bytes kept behind "...". */
static char every_byte[4096];
static void long_path(struct text *t, struct want *w)
{
	static char want_path[SSP_MAPS_PATH_MAX];
	size_t i;
	every_byte[0] = '/';
	for (i = 1; i < sizeof every_byte; ++i)
		every_byte[i] = (char)(i % 255 + 1 == '\n' ? 'n' : i % 255 + 1);
	mapping(t, 0x7f000000u, 0x7f002000u, "r-xp", 0, 253, 0, 7, every_byte, sizeof every_byte);
	*w = (struct want){true, 0x7f000000u, 0x7f002000u, 0, 253, 0, 7, true,
	                   0x7f000000u, 0x7f002000u, want_path,
	                   shown(every_byte, sizeof every_byte, want_path), true};
}

/* Paths of SSP_MAPS_PATH_MAX bytes, one more, and one less: whole, cut,
 * whole. */
static char edge_path[SSP_MAPS_PATH_MAX + 2];
static void path_of(struct text *t, struct want *w, size_t n)
{
	static char want_path[SSP_MAPS_PATH_MAX];
	size_t i;
	for (i = 0; i < n; ++i)
		edge_path[i] = i == 0 ? '/' : (char)('a' + i % 26);
	mapping(t, 0x7f001000u, 0x7f002000u, "r-xp", 0x1000, 8, 1, 5, edge_path, n);
	*w = (struct want){true, 0x7f001000u, 0x7f002000u, 0x1000, 8, 1, 5, true,
	                   0, 0, want_path, shown(edge_path, n, want_path), true};
}
static void path_at_bound(struct text *t, struct want *w) { path_of(t, w, SSP_MAPS_PATH_MAX); }
static void path_over_bound(struct text *t, struct want *w) { path_of(t, w, SSP_MAPS_PATH_MAX + 1); }
static void path_under_bound(struct text *t, struct want *w) { path_of(t, w, SSP_MAPS_PATH_MAX - 1); }

/* Lines that are no well-formed mapping, each of which holds the site by
 * its numbers: all skipped, the plain lines after them read. */
static void malformed(struct text *t, struct want *w)
{
	static const char *const bad[] = {
		"7f000000-7f009000 r-xp 00000000 08:01\n", /* no inode */
		"7f000000-7f009000 r-xp 00000000 08:01 \n", /* inode empty */
		"7f000000 7f009000 r-xp 00000000 08:01 1 /a\n", /* no '-' */
		"7F0000000000-7F0000009000 r-xp 00000000 08:01 1 /a\n", /* capitals */
		"7f000000-7f009000 r-x 00000000 08:01 1 /a\n", /* 3 permissions */
		"7f000000-7f009000 rwxpp 00000000 08:01 1 /a\n", /* 5 */
		"7f000000-7f009000 r-xp 0000000g 08:01 1 /a\n", /* not hex */
		"7f000000-7f009000 r-xp 00000000 08-01 1 /a\n", /* no ':' */
		"7f000000-7f009000 r-xp 00000000 08:01 1a /a\n", /* inode not decimal */
		"-7f009000 r-xp 00000000 08:01 1 /a\n", /* no start */
		"0-10000000000000000 r-xp 00000000 08:01 1 /a\n", /* end of 17 digits */
		"0-7f009000 r-xp 10000000000000000 08:01 1 /a\n", /* offset too */
		"0-7f009000 r-xp 00000000 08:01 99999999999999999999999 /a\n",
		" 0-7f009000 r-xp 00000000 08:01 1 /a\n", /* a blank first */
		"0-7f009000  r-xp 00000000 08:01 1 /a\n", /* two blanks */
		"\n", "\n\n", " \n", "-\n", "0-\n",
	};
	size_t i;
	for (i = 0; i < sizeof bad / sizeof bad[0]; ++i)
		adds(t, bad[i]);
	plain(t, w);
}

/* Sizes near the bounds of the numbers: the largest address, and on a
 * target whose addresses are 32 bits, one above them, which is no mapping. */
static void widest(struct text *t, struct want *w)
{
	if (sizeof(uintptr_t) == 4)
		adds(t, "100000000-100001000 r-xp 00000000 08:01 1 /wide\n");
	adds(t, "0-ffffffffffffffff r-xp 00000000 08:01 1 /wide\n");
	plain(t, w);
	if (sizeof(uintptr_t) == 8)
		*w = (struct want){true, 0, UINTPTR_MAX, 0, 8, 1, 1, true, 0, UINTPTR_MAX,
		                   "/wide", 5, true};
}

/* An inode of 64 bits, as a 64-bit host's kernel shows it to an emulated
 * 32-bit process too; one past them is no mapping. */
static void wide_inode(struct text *t, struct want *w)
{
	adds(t, "7f000000-7f009000 r-xp 00000000 08:01 18446744073709551616 /a\n");
	mapping(t, 0x7f000000u, 0x7f009000u, "r-xp", 0, 8, 1, 18446744073709551615ull, "/b", 2);
	*w = (struct want){true, 0x7f000000u, 0x7f009000u, 0, 8, 1, 18446744073709551615ull, true,
	                   0x7f000000u, 0x7f009000u, "/b", 2, true};
}

/* The site in a mapping of no file and in a pseudo-file: found, no path, or
 * one that is not absolute. */
static void anonymous(struct text *t, struct want *w)
{
	mapping(t, 0x7f000000u, 0x7f009000u, "rw-p", 0, 0, 0, 0, "", 0);
	*w = (struct want){true, 0x7f000000u, 0x7f009000u, 0, 0, 0, 0, true,
	                   0, 0, "", 0, false};
}
static void vdso(struct text *t, struct want *w)
{
	mapping(t, 0x7f000000u, 0x7f009000u, "r-xp", 0, 0, 0, 0, "[vdso]", 6);
	*w = (struct want){true, 0x7f000000u, 0x7f009000u, 0, 0, 0, 0, true,
	                   0, 0, "[vdso]", 6, false};
}

/* The site's line last, without its newline (a text cut short): not found;
 * the site in a gap between mappings, or past them all: not found. */
static void unterminated(struct text *t, struct want *w)
{
	plain(t, w);
	t->n = 0;
	mapping(t, 0x10000u, 0x11000u, "r--p", 0, 8, 1, 3, "/a", 2);
	adds(t, "7f001000-7f003000 r-xp 00001000 08:01 4242 /usr/lib/libx.so.1");
	w->found = false;
}
static void in_gap(struct text *t, struct want *w)
{
	mapping(t, 0x7f000000u, 0x7f001000u, "r--p", 0, 8, 1, 3, "/a", 2);
	mapping(t, 0x7f001235u, 0x7f002000u, "r-xp", 0x1000, 8, 1, 3, "/a", 2);
	mapping(t, 0x7f001000u, 0x7f001234u, "r-xp", 0x1000, 8, 1, 3, "/a", 2);
	w->found = false;
}
static void none(struct text *t, struct want *w)
{
	(void)t;
	w->found = false;
}

/* The site at a mapping's first byte is in it; at its end, in the next. */
static void at_edges(struct text *t, struct want *w)
{
	mapping(t, 0x7f000000u, 0x7f001234u, "r-xp", 0, 8, 1, 3, "/a", 2);
	mapping(t, 0x7f001234u, 0x7f002000u, "--xp", 0x1000, 8, 1, 4, "/b", 2);
	*w = (struct want){true, 0x7f001234u, 0x7f002000u, 0x1000, 8, 1, 4, false,
	                   0x7f000000u, 0x7f001234u, "/b", 2, true};
}

static const struct hostile table[] = {
	{"a module's lines", plain},
	{"fake lines in a long path, from every column", fakes_in_path},
	{"a fake image at the old chunk boundary of a long path", fake_image_in_path},
	{"a path of 4096 bytes of every value", long_path},
	{"a path of the bound's length", path_at_bound},
	{"a path one byte over the bound", path_over_bound},
	{"a path one byte under the bound", path_under_bound},
	{"malformed lines that hold the site", malformed},
	{"the widest numbers", widest},
	{"an inode of 64 bits", wide_inode},
	{"the site in an anonymous mapping", anonymous},
	{"the site in [vdso]", vdso},
	{"the site's line without its newline", unterminated},
	{"the site between mappings", in_gap},
	{"an empty text", none},
	{"the site at a mapping's first byte", at_edges},
};

/* Each case as it is, then shifted by a first line of 0 to 127 more bytes
 * (which holds no site), so that each of its bytes falls at each position
 * of 128-byte chunks (what the failure line leaves the reader); read a byte
 * and 7 bytes at a time; and through a pipe. */
static void hostile_texts(void)
{
	size_t i;
	char what[256], why[200];
	for (i = 0; i < sizeof table / sizeof table[0]; ++i) {
		int shift, bad = -1;
		char bad_why[200] = "";
		pid_t writer;
		for (shift = 0; shift < 128 && bad < 0; ++shift) {
			struct text t = {0};
			struct want w = {0};
			char pad[128];
			int fd;
			memset(pad, 's', sizeof pad);
			pad[0] = '/';
			mapping(&t, 0x1000u, 0x2000u, "r--p", 0x1000, 1, 2, 3, pad, (size_t)shift + 1);
			table[i].make(&t, &w);
			fd = file_of(&t);
			if (!finds(fd, 128, SITE, &w, why, sizeof why))
				bad = shift, snprintf(bad_why, sizeof bad_why, "%s", why);
			close(fd);
			if (shift == 0 && bad < 0) {
				size_t chunk;
				for (chunk = 1; chunk < 128 && bad < 0; chunk += 6) {
					fd = file_of(&t);
					if (!finds(fd, chunk, SITE, &w, why, sizeof why))
						bad = 2000 + (int)chunk, snprintf(bad_why, sizeof bad_why, "%s", why);
					close(fd);
				}
			}
			if (shift == 0 && bad < 0) {
				fd = pipe_of(&t, &writer);
				if (!finds(fd, 128, SITE, &w, why, sizeof why))
					bad = 1000, snprintf(bad_why, sizeof bad_why, "%s", why);
				close(fd);
				waitpid(writer, NULL, 0);
			}
			free(t.s);
		}
		if (bad < 0)
			snprintf(what, sizeof what, "%s: read right, from a file at every shift and chunk size and from a pipe", table[i].name);
		else if (bad >= 2000)
			snprintf(what, sizeof what, "%s: read %d bytes at a time: %s", table[i].name,
			         bad - 2000, bad_why);
		else
			snprintf(what, sizeof what, "%s: %s %d: %s", table[i].name,
			         bad == 1000 ? "from a pipe" : "shifted by", bad == 1000 ? 0 : bad, bad_why);
		report(bad < 0, what);
	}
}

/* Random texts: sorted mappings of random sizes, with gaps, of random
 * fields; paths of random lengths (0 to 4200 bytes) of random bytes but the
 * newline, often holding fake lines; the site in one of them or in a gap.
 * The reference: the first line that holds the site, the last at offset 0
 * before it. */
static void random_texts(int trials)
{
	int trial, bad = 0;
	char why[200] = "", what[300];
	static char path[4300];
	for (trial = 0; trial < trials; ++trial) {
		struct text t = {0};
		struct want w = {0};
		static char want_path[SSP_MAPS_PATH_MAX];
		int lines = 1 + (int)(next_random() % 40), l, site_line;
		uintptr_t at = 0x10000u, starts[40], ends[40];
		pid_t writer;
		int fd;
		for (l = 0; l < lines; ++l) {
			starts[l] = at + (next_random() % 3) * 0x1000u;
			ends[l] = starts[l] + (1 + next_random() % 8) * 0x1000u;
			at = ends[l];
		}
		site_line = (int)(next_random() % (unsigned)(lines + 1)) - 1; /* -1: a gap */
		if (site_line >= 0)
			at = starts[site_line] + next_random() % (ends[site_line] - starts[site_line]);
		else
			at = next_random() % 2 ? ends[lines - 1] + 5 : starts[0] - 1;
		for (l = 0; l < lines; ++l) {
			size_t n = next_random() % 5 == 0 ? 0 : next_random() % 4200, i;
			unsigned long long off = next_random() % 2 ? 0 : (unsigned long long)(next_random() % 64) * 0x1000;
			unsigned long long inode = next_random() % 4 == 0 ? 0
			                           : (unsigned long long)next_random() << (next_random() % 33);
			const char *perms = (const char *[]){"r--p", "r-xp", "rw-p", "---p", "rwxs"}[next_random() % 5];
			unsigned maj = next_random() % 256, min = next_random() % 256;
			for (i = 0; i < n; ++i) {
				path[i] = (char)(next_random() % 256);
				if (path[i] == '\n')
					path[i] = '?';
			}
			if (n > 0)
				path[0] = next_random() % 4 ? '/' : '[';
			for (i = 0; n > sizeof fake + 2 && next_random() % 3 == 0 && i < 4; ++i) {
				size_t put = 1 + next_random() % (n - sizeof fake - 1);
				memcpy(path + put, fake, sizeof fake - 1);
			}
			mapping(&t, starts[l], ends[l], perms, off, maj, min, inode, path, n);
			if (!w.found && starts[l] <= at && at < ends[l]) {
				w = (struct want){true, starts[l], ends[l], off, 0, 0, inode,
				                  perms[0] == 'r', w.image_start, w.image_end,
				                  want_path, n ? shown(path, n, want_path) : 0,
				                  n > 0 && path[0] == '/'};
				if (off == 0 && inode != 0)
					w.image_start = starts[l], w.image_end = ends[l];
				w.dev_major = maj, w.dev_minor = min;
			}
			if (!w.found && off == 0 && inode != 0 && starts[l] <= at)
				w.image_start = starts[l], w.image_end = ends[l];
		}
		fd = trial % 2 ? pipe_of(&t, &writer) : file_of(&t);
		if (!finds(fd, 1 + next_random() % 200, at, &w, why, sizeof why) && bad++ == 0)
			snprintf(what, sizeof what, "trial %d: %s", trial, why);
		close(fd);
		if (trial % 2)
			waitpid(writer, NULL, 0);
		free(t.s);
	}
	if (bad == 0)
		snprintf(what, sizeof what, "%d random texts read as the reference reads them, in random chunks, from files and pipes", trials);
	report(bad == 0, what);
}

/* This program's load bias, and whether an address of it lies in a loaded
 * segment that is executable, by the C library's dl_iterate_phdr. */
static uintptr_t own_bias, code_vaddr, code_offset, first_vaddr;
static const void *probe;
static int probe_in_code;

static int first_module(struct dl_phdr_info *info, size_t size, void *unused)
{
	int i;
	(void)size, (void)unused;
	own_bias = info->dlpi_addr;
	for (i = 0; i < info->dlpi_phnum; ++i) {
		const ElfW(Phdr) *ph = &info->dlpi_phdr[i];
		uintptr_t at = (uintptr_t)probe - info->dlpi_addr;
		if (ph->p_type == PT_LOAD && at >= ph->p_vaddr && at - ph->p_vaddr < ph->p_filesz)
			probe_in_code = (ph->p_flags & PF_X) != 0;
		if (ph->p_type == PT_LOAD && first_vaddr == 0 && code_vaddr == 0)
			first_vaddr = ph->p_vaddr + 1; /* 1 more: found */
		if (ph->p_type == PT_LOAD && (ph->p_flags & PF_X) != 0 && code_vaddr == 0)
			code_vaddr = ph->p_vaddr, code_offset = ph->p_offset;
	}
	return 1;
}

static void __attribute__((noinline)) a_function(void) { __asm__ volatile(""); }
static const char a_constant[] = "read-only data, in a segment of its own where the linker makes one";

/* The offset the line should give for a site in this program: one byte
 * back, on ARM after clearing the Thumb bit. */
static uintptr_t offset_of(const void *site)
{
	uintptr_t at = (uintptr_t)site;
#ifdef __arm__
	at &= ~(uintptr_t)1;
#endif
	return at - 1 - own_bias;
}

/* The line for a site; "" in *module where it has no location, else the
 * module and the offset. */
static size_t line_for(const void *site, char *got, char *module, unsigned long *offset)
{
	size_t n = __ssp_report_line(got, 1, site);
	const char *at = memmem(got, n, " at ", 4), *plus;
	got[n] = '\0';
	*module = '\0';
	*offset = 0;
	if (at != NULL && (plus = strstr(at, "+0x")) != NULL) {
		memcpy(module, at + 4, (size_t)(plus - at - 4));
		module[plus - at - 4] = '\0';
		*offset = strtoul(plus + 3, NULL, 16);
	}
	return n;
}

/* Sites of this process: where the line names a module, and where not. */
static void lines_for_sites(void)
{
	char got[600], module[600], exe[4096], what[300];
	unsigned long offset;
	ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
	size_t page = (size_t)sysconf(_SC_PAGESIZE), n;
	char name[] = "/tmp/chk_fail_maps_test.XXXXXX";
	int fd = mkstemp(name), i;
	void *anon = mmap(NULL, page, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	void *text = MAP_FAILED, *beside;
	uintptr_t code_at;
	int exe_fd = -1;
	static char long_name[80];
	char *saved_name = program_invocation_short_name;
	if (len <= 0 || fd < 0 || anon == MAP_FAILED) {
		report(0, "the report's line: its fixture could not be made");
		return;
	}
	exe[len] = '\0';
	/* A file of text that is no ELF image, mapped executable; and a page of
	 * it mapped past the first page of this program's file, across an
	 * anonymous gap, where the program's code would lie were that image
	 * loaded there, at the same distance of file offset and address: a
	 * site there is in neither's module. */
	probe = (const void *)a_function;
	dl_iterate_phdr(first_module, NULL);
	code_at = (code_vaddr - (first_vaddr - 1)) & ~(uintptr_t)(page - 1);
	if (ftruncate(fd, (off_t)((code_offset & ~(uintptr_t)(page - 1)) + page)) == 0)
		text = mmap(NULL, page, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
	beside = code_at == 0 ? MAP_FAILED
	       : mmap(NULL, code_at + page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (beside != MAP_FAILED &&
	    ((exe_fd = open("/proc/self/exe", O_RDONLY)) < 0 ||
	     mmap(beside, page, PROT_READ, MAP_PRIVATE | MAP_FIXED, exe_fd, 0) == MAP_FAILED ||
	     mmap((char *)beside + code_at, page, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_FIXED, fd,
	          (off_t)(code_offset & ~(uintptr_t)(page - 1))) == MAP_FAILED))
		munmap(beside, code_at + page), beside = MAP_FAILED;
	if (exe_fd >= 0)
		close(exe_fd);
	close(fd);
	unlink(name);

	n = line_for((const char *)a_function + 1, got, module, &offset);
	snprintf(what, sizeof what, "the line for a function of this program: %.200s", got);
	report(strcmp(module, exe) == 0 && offset == offset_of((const char *)a_function + 1) &&
	       strstr(got, "; aborting\n") == got + n - 11, what);

	/* Read-only data: a location only where the linker put it in an
	 * executable segment. */
	probe = a_constant + 8;
	dl_iterate_phdr(first_module, NULL);
	line_for(a_constant + 9, got, module, &offset);
	snprintf(what, sizeof what, "the line for read-only data of this program, %s an executable segment: %.200s",
	         probe_in_code ? "in" : "outside", got);
	report(probe_in_code ? strcmp(module, exe) == 0 && offset == offset_of(a_constant + 9)
	                     : *module == '\0' && strstr(got, " at ") == NULL, what);

	{
		const struct { const char *name; const char *site; } none[] = {
			{"anonymous memory", (const char *)anon + 16},
			{"a file of no ELF image, mapped executable", text == MAP_FAILED ? NULL : (const char *)text + 16},
			{"the stack", (const char *)&i},
			{"no mapping at all", (const char *)16},
			{"another file mapped where this program's code would be after its image",
			 beside == MAP_FAILED ? NULL
			 : (const char *)beside + code_at + (code_vaddr & (page - 1)) + 16},
		};
		for (i = 0; i < (int)(sizeof none / sizeof none[0]); ++i) {
			if (none[i].site == NULL) {
				printf("skipped: the line for %s: it could not be mapped\n", none[i].name);
				continue;
			}
			n = line_for(none[i].site, got, module, &offset);
			snprintf(what, sizeof what, "the line for %s: no location: %.200s", none[i].name, got);
			report(strstr(got, " at ") == NULL && strstr(got, "; aborting\n") == got + n - 11, what);
		}
	}

	/* The longest name, cut at 64 bytes, its control characters as '?',
	 * a newline among them; the line within its 512 bytes. */
	memset(long_name, 'n', sizeof long_name - 1);
	long_name[3] = '\n', long_name[5] = '\t', long_name[7] = 0x7f;
	program_invocation_short_name = long_name;
	n = line_for((const char *)a_function + 1, got, module, &offset);
	program_invocation_short_name = saved_name;
	snprintf(what, sizeof what, "the line of a program of an 80-byte name: its first 64, controls as '?': %.120s", got);
	report(strncmp(got, "ssp: nnn?n?n?nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn[", 70) == 0 &&
	       n <= 489 && strcmp(module, exe) == 0, what);
	munmap(anon, page);
	if (beside != MAP_FAILED)
		munmap(beside, code_at + page);
	if (text != MAP_FAILED)
		munmap(text, page);
}

int main(int argc, char **argv)
{
	signal(SIGPIPE, SIG_IGN);
	hostile_texts();
	random_texts(argc > 1 ? atoi(argv[1]) : 2000);
	lines_for_sites();
	printf("%d passed, %d failed\n", passed, failed);
	return failed > 0;
}
