/* SPDX-License-Identifier: MIT */
/*
 * checked_format: formats a greeting into a 16-byte buffer with
 * __vsprintf_chk.  A name that fits is printed; one that does not is stopped
 * by __chk_fail, which ends the process with SIGABRT before the buffer
 * overflows.
 *
 *     checked_format NAME
 */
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
	char greeting[16];
	int n;

	if (argc != 2) {
		fprintf(stderr, "usage: checked_format NAME\n");
		return 2;
	}
	n = format(greeting, sizeof greeting, "hello, %s", argv[1]);
	printf("%s (%d characters)\n", greeting, n);
	return 0;
}
