/* SPDX-License-Identifier: MIT */
/* greet_main: a program that needs only libgreet.so and the C library. */
int greet(const char *name);

int main(int argc, char **argv)
{
	if (argc != 2)
		return 2;
	greet(argv[1]);
	return 0;
}
