/* SPDX-License-Identifier: MIT */
/*
 * malloc_churn: allocation and freeing, and nothing else, for counting what
 * a program's malloc asks of the kernel (mmap, munmap, madvise, brk) with a
 * library loaded and without (malloc_churn.sh).  It calls no routine of
 * libssp's; a library that changes its counts changes them by being loaded.
 *
 *     malloc_churn images [ROUNDS [HEADER]]   100000 rounds, 264-byte headers
 *     malloc_churn mixed [ROUNDS]              20000 rounds
 *
 * images: as an image library's test does, three images a round, each a
 * header (HEADER bytes, pixman's image record by default) and pixels of
 * 0x0 to 32x32 at 4 bytes, zeroed, then all freed.  mixed: eight images of
 * 1x1 to 128x128 live at a time, one replaced a round, beside a short-lived
 * allocation of 16 to 215 bytes.  Sizes follow a fixed pseudo-random
 * sequence, the same on every run.  At the end it prints the path of each
 * shared object loaded, so that a library that was to be preloaded can be
 * seen to be there.
 */
#define _GNU_SOURCE
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint32_t state = 1;
static uint32_t next(uint32_t n) { state = state * 1103515245u + 12345u; return (state >> 8) % n; }

static void images(long rounds, size_t header)
{
	static const size_t sides[] = {0, 1, 2, 3, 4, 8, 16, 32};
	for (long r = 0; r < rounds; r++) {
		void *head[3], *pixels[3];
		for (int i = 0; i < 3; i++) {
			size_t side = sides[next(8)];
			head[i] = malloc(header);
			pixels[i] = side ? calloc(side * side, 4) : NULL;
			if (!head[i] || (side && !pixels[i]))
				exit(1);
		}
		for (int i = 0; i < 3; i++) {
			free(pixels[i]);
			free(head[i]);
		}
	}
}

static void mixed(long rounds)
{
	enum { LIVE = 8 };
	void *live[LIVE] = {0};
	for (long r = 0; r < rounds; r++) {
		uint32_t i = next(LIVE);
		free(live[i]);
		size_t bytes = (1 + next(128)) * (1 + next(128)) * 4;
		void *brief = malloc(16 + next(200));
		live[i] = malloc(bytes);
		if (!live[i] || !brief)
			exit(1);
		memset(live[i], 1, bytes < 64 ? bytes : 64);
		free(brief);
	}
	for (int i = 0; i < LIVE; i++)
		free(live[i]);
}

static int print_object(struct dl_phdr_info *object, size_t size, void *data)
{
	(void)size, (void)data;
	if (object->dlpi_name && *object->dlpi_name)
		printf("loaded: %s\n", object->dlpi_name);
	return 0;
}

int main(int argc, char **argv)
{
	const char *workload = argc > 1 ? argv[1] : "images";
	if (!strcmp(workload, "images"))
		images(argc > 2 ? atol(argv[2]) : 100000, argc > 3 ? (size_t)atol(argv[3]) : 264);
	else if (!strcmp(workload, "mixed"))
		mixed(argc > 2 ? atol(argv[2]) : 20000);
	else {
		fprintf(stderr, "usage: malloc_churn images|mixed [ROUNDS [HEADER]]\n");
		return 2;
	}
	dl_iterate_phdr(print_object, NULL);
	return 0;
}
