/* consumer: formats its argument into 8 bytes with __vsprintf_chk; a longer
 * one ends in __chk_fail. */
#include <ssp/stdio.h>

#include <stdarg.h>
#include <stdio.h>

static int format(char *buf, size_t size, const char *fmt, ...)
{
	va_list ap;
	int n;

	va_start(ap, fmt);
	n = __vsprintf_chk(buf, 0, size, fmt, ap);
	va_end(ap);
	return n;
}

int main(int argc, char **argv)
{
	char buf[8];

	if (argc != 2)
		return 2;
	format(buf, sizeof buf, "%s", argv[1]);
	puts(buf);
	return 0;
}
