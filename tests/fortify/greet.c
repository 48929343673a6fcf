/*
 * greet: vsprintf into a buffer whose size the compiler can see, built with
 * _FORTIFY_SOURCE and <ssp/stdio.h>, or with GREET_BUILTIN to call the
 * compiler's __builtin___vsprintf_chk.
 *
 *     greet NAME              "hello, NAME" into a local 16-byte array
 *     greet -heap SIZE NAME   the same into SIZE bytes from malloc, a size
 *                             known only at run time
 *
 * The text that fits is printed; a longer one ends in __chk_fail.
 */
#include <ssp/stdio.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_FORTIFY_SOURCE) && !defined(vsprintf)
#error "<ssp/stdio.h> does not route vsprintf"
#endif

static void greet(const char *fmt, ...)
{
	char buf[16];
	va_list ap;

	va_start(ap, fmt);
#ifdef GREET_BUILTIN
	__builtin___vsprintf_chk(buf, 0, __builtin_object_size(buf, 0), fmt, ap);
#else
	vsprintf(buf, fmt, ap);
#endif
	va_end(ap);
	puts(buf);
}

static void greet_heap(size_t size, const char *fmt, ...)
{
	char *buf = malloc(size);
	va_list ap;

	if (buf == NULL)
		exit(1);
	va_start(ap, fmt);
	vsprintf(buf, fmt, ap);
	va_end(ap);
	puts(buf);
	free(buf);
}

int main(int argc, char **argv)
{
	if (argc == 2)
		greet("hello, %s", argv[1]);
	else if (argc == 4 && strcmp(argv[1], "-heap") == 0)
		greet_heap(strtoul(argv[2], NULL, 10), "hello, %s", argv[3]);
	else
		return 2;
	return 0;
}
