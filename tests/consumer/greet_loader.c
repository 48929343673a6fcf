/* SPDX-License-Identifier: MIT */
/* greet_loader: loads the shared object named first with dlopen and greets
 * the second argument through its greet(). */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char **argv)
{
	void *object;
	int (*greet)(const char *);

	if (argc != 3)
		return 2;
	object = dlopen(argv[1], RTLD_NOW);
	if (!object) {
		puts(dlerror());
		return 1;
	}
	greet = (int (*)(const char *))dlsym(object, "greet");
	greet(argv[2]);
	return 0;
}
