/* SPDX-License-Identifier: MIT */
/* tail.c: a fortified sprintf in tail position ("return sprintf(...)"),
 * which an optimising compiler turns into a jump: "tail 'far too long'". */
#include <stdio.h>

static char name[8];

__attribute__((__noinline__)) static int put(const char *s)
{
	return sprintf(name, "%s", s); /* CALL put */
}

int main(int argc, char **argv)
{
	if (argc < 2)
		return 2;
	return put(argv[1]) + 1; /* CALL main */
}
