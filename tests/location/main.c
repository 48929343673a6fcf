/* SPDX-License-Identifier: MIT */
/* main.c: main ROUTINE main|lib|dlopen [MAPS [DIR START]]: the overflow of
 * ROUTINE (sprintf, vsprintf, snprintf, vsnprintf, chk_fail) in the
 * program, in the shared library it is linked with, or in the one it loads;
 * first, with DIR, a file mapped under DIR at a crafted path (below), then
 * a copy of its /proc/self/maps in MAPS. */
#include "overflow.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* The column at which paths start in /proc/self/maps (the kernel pads the
 * fields before them to one width). */
static int path_column(void)
{
	char text[8192];
	int fd = open("/proc/self/maps", O_RDONLY);
	ssize_t n = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
	char *line = text, *slash;
	close(fd);
	if (n <= 0)
		return -1;
	text[n] = '\0';
	while ((slash = strchr(line, '/')) != NULL) {
		char *end = strchr(line, '\n');
		if (end == NULL || slash < end)
			return (int)(slash - line);
		line = end + 1;
	}
	return -1;
}

/* Maps a file of about 2000 bytes of path under dir whose path, from column
 * 1023 of its line in /proc/self/maps on, reads as a line of its own, "START-
 * FFFF... r-xp 00000000 00:00 1 /x", a mapping of all addresses from START
 * on at offset 0 of a file, followed by "/ccc.../f". */
static int map_crafted(const char *dir, const char *start)
{
	char path[2200], fake[80];
	int col = path_column(), fd;
	size_t n = strlen(dir), fake_at;
	if (col < 0 || n + 3 > (size_t)(1023 - col))
		return -1;
	fake_at = (size_t)(1023 - col);
	memcpy(path, dir, n);
	snprintf(fake, sizeof fake, "%s-%.*s r-xp 00000000 00:00 1 ", start,
	         (int)sizeof(void *) * 2, "ffffffffffffffff");
	while (n < fake_at) {
		size_t part = fake_at - n > 201 ? 200 : fake_at - n - 1;
		if (fake_at - n - part - 1 == 1)
			--part; /* no empty component next */
		path[n++] = '/';
		memset(path + n, 'p', part);
		n += part;
		if (n < fake_at) {
			path[n] = '\0';
			mkdir(path, 0700);
		}
	}
	memcpy(path + n, fake, strlen(fake));
	n += strlen(fake);
	path[n] = '\0';
	mkdir(path, 0700);
	memcpy(path + n, "/x", 2);
	n += 2;
	while (n < 1900) {
		path[n] = '\0';
		mkdir(path, 0700);
		path[n++] = '/';
		memset(path + n, 'c', 200);
		n += 200;
	}
	path[n] = '\0';
	mkdir(path, 0700);
	memcpy(path + n, "/f", 3);
	fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
	if (fd < 0 || ftruncate(fd, 4096) != 0 ||
	    mmap(NULL, 4096, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED)
		return -1;
	return 0;
}

int lib_overflow(const char *routine);

int main(int argc, char **argv)
{
	int (*loaded)(const char *) = NULL;
	if (argc < 3)
		return 2;
	if (strcmp(argv[2], "dlopen") == 0) {
		void *lib = dlopen(LOADED, RTLD_NOW);
		loaded = lib ? (int (*)(const char *))dlsym(lib, "lib_overflow") : NULL;
		if (loaded == NULL)
			return 3;
	}
	if (argc > 5 && map_crafted(argv[4], argv[5]) != 0)
		return 5;
	if (argc > 3) {
		char chunk[4096];
		ssize_t n;
		int in = open("/proc/self/maps", O_RDONLY), out = creat(argv[3], 0600);
		while ((n = read(in, chunk, sizeof chunk)) > 0)
			if (write(out, chunk, (size_t)n) != n)
				return 4;
		close(in);
		close(out);
	}
	if (loaded)
		return loaded(argv[1]);
	if (strcmp(argv[2], "lib") == 0)
		return lib_overflow(argv[1]);
	return overflow(argv[1]);
}
