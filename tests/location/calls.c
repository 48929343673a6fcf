/* SPDX-License-Identifier: MIT */
/* calls.c: "calls ROUTINE": an overflow of ROUTINE (sprintf, snprintf,
 * swprintf, vsprintf, vsnprintf, vswprintf), called by name as programs
 * call it, through the fortifying headers (or with OVERLOADS_1_1, the
 * overloads of 1.1's), in a function of its own, on a line marked "CALL
 * ROUTINE" (the line, and the function, that the failure's offset must
 * name); C and C++. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#ifdef OVERLOADS_1_1
#include "overloads_1_1.h"
#endif

#define CALLER static __attribute__((__noinline__))

/* Each result is used after the call, which is then no tail call: the
 * return address stays in its caller. */
CALLER int call_sprintf(const char *s)
{
	char buf[4];
	int rv = sprintf(buf, "%s", s); /* CALL sprintf */
	return rv + (buf[0] == 'x');
}

CALLER int call_snprintf(const char *s, size_t len)
{
	char buf[4];
	int rv = snprintf(buf, len, "%s", s); /* CALL snprintf */
	return rv + (buf[0] == 'x');
}

CALLER int call_swprintf(const char *s, size_t len)
{
	wchar_t buf[4];
	int rv = swprintf(buf, len, L"%s", s); /* CALL swprintf */
	return rv + (buf[0] == L'x');
}

CALLER int call_vsprintf(const char *fmt, ...)
{
	char buf[4];
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = vsprintf(buf, fmt, ap); /* CALL vsprintf */
	va_end(ap);
	return rv + (buf[0] == 'x');
}

CALLER int call_vsnprintf(size_t len, const char *fmt, ...)
{
	char buf[4];
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = vsnprintf(buf, len, fmt, ap); /* CALL vsnprintf */
	va_end(ap);
	return rv + (buf[0] == 'x');
}

CALLER int call_vswprintf(size_t len, const wchar_t *fmt, ...)
{
	wchar_t buf[4];
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = vswprintf(buf, len, fmt, ap); /* CALL vswprintf */
	va_end(ap);
	return rv + (buf[0] == L'x');
}

int main(int argc, char **argv)
{
	/* The text is the routine's name, 7 characters or more, which no
	 * compiler sees: it overflows each 4-character buffer, and so does its
	 * length, the bound. */
	const char *text = argv[1];
	size_t len;
	if (argc < 2)
		return 2;
	len = strlen(text);
	if (strcmp(text, "sprintf") == 0)
		return call_sprintf(text);
	if (strcmp(text, "snprintf") == 0)
		return call_snprintf(text, len);
	if (strcmp(text, "swprintf") == 0)
		return call_swprintf(text, len);
	if (strcmp(text, "vsprintf") == 0)
		return call_vsprintf("%s", text);
	if (strcmp(text, "vsnprintf") == 0)
		return call_vsnprintf(len, "%s", text);
	if (strcmp(text, "vswprintf") == 0)
		return call_vswprintf(len, L"%s", text);
	return 2;
}
