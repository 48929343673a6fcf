/* SPDX-License-Identifier: MIT */
/* overloads_1_1.h: the variadic overloads that the headers of 1.1 gave
 * Clang, as a program built with them carries them: sprintf, snprintf and
 * swprintf build their list and call the va_list routine, so that the
 * program imports __vsprintf_chk and __vsnprintf_chk at LIBSSP_1.0 and
 * __vswprintf_chk at LIBSSP_1.1, and a failure names those.  Included by
 * calls.c (with OVERLOADS_1_1, and no _FORTIFY_SOURCE) after the C
 * library's headers. */
#include <ssp/stdio.h>
#include <ssp/wchar.h>

#define OVERLOAD_1_1 __attribute__((__overloadable__, __weak__, __visibility__("hidden")))
#define SIZED_1_1 __attribute__((__pass_object_size__(1)))

OVERLOAD_1_1 int sprintf(char *__restrict const buf SIZED_1_1,
                         const char *__restrict fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = __builtin___vsprintf_chk(buf, 0, __builtin_object_size(buf, 1), fmt, ap);
	va_end(ap);
	return rv;
}

OVERLOAD_1_1 int snprintf(char *__restrict const buf SIZED_1_1, size_t len,
                          const char *__restrict fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = __builtin___vsnprintf_chk(buf, len, 0, __builtin_object_size(buf, 1), fmt, ap);
	va_end(ap);
	return rv;
}

OVERLOAD_1_1 int swprintf(wchar_t *__restrict const buf SIZED_1_1, size_t len,
                          const wchar_t *__restrict fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = __vswprintf_chk(buf, len, 0, __builtin_object_size(buf, 1) / sizeof(wchar_t),
	                     fmt, ap);
	va_end(ap);
	return rv;
}
