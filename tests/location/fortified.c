/* SPDX-License-Identifier: MIT */
/* fortified.c: a fortified program's overflow, caught where the compiler
 * sees the buffer's size: "fortified 'far too long'". */
#include <stdio.h>

int main(int argc, char **argv)
{
	char name[8];
	if (argc < 2)
		return 2;
	sprintf(name, "%s", argv[1]); /* CALL fortified */
	return name[0] == '\0';
}
