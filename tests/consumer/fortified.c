/* SPDX-License-Identifier: MIT */
/* fortified: the example's greeting with a plain sprintf, which only the
 * fortification of the whole build checks. */
#include <stdio.h>

int main(int argc, char **argv)
{
	char greeting[16];
	int n;

	if (argc != 2)
		return 2;
	n = sprintf(greeting, "hello, %s", argv[1]);
	printf("%s (%d characters)\n", greeting, n);
	return 0;
}
