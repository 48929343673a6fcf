/* SPDX-License-Identifier: MIT */
/* main.c: main ROUTINE main|lib|dlopen [MAPS]: the overflow of ROUTINE
 * (sprintf, vsprintf, snprintf, vsnprintf, chk_fail) in the program, in the
 * shared library it is linked with, or in the one it loads; first, a copy
 * of its /proc/self/maps in MAPS. */
#include "overflow.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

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
