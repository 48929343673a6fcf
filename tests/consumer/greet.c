/* SPDX-License-Identifier: MIT */
/* greet: fortified.c's greeting in a shared library, which alone is linked
 * with this library; the program that loads it is not. */
#include <stdio.h>

int greet(const char *name)
{
	char greeting[16];
	int n;

	n = sprintf(greeting, "hello, %s", name);
	return printf("%s (%d characters)\n", greeting, n);
}
