/* SPDX-License-Identifier: MIT */
/* overflow.h: an overflow caught by each checked routine, and a direct
 * __chk_fail call, each on a line of its own marked "CALL ROUTINE" (the
 * line the failure's offset must name). */
#include <ssp/ssp.h>
#include <ssp/stdio.h>
#include <ssp/wchar.h>

#include <stdarg.h>
#include <string.h>
#include <wchar.h>

static int overflow_v(char *buf, size_t len, int sn, const char *fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	if (sn)
		rv = __vsnprintf_chk(buf, len + 1, 0, len, fmt, ap); /* CALL vsnprintf */
	else
		rv = __vsprintf_chk(buf, 0, len, fmt, ap); /* CALL vsprintf */
	va_end(ap);
	return rv;
}

static int overflow_vw(wchar_t *buf, size_t len, const wchar_t *fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = __vswprintf_chk(buf, len + 1, 0, len, fmt, ap); /* CALL vswprintf */
	va_end(ap);
	return rv;
}

static int overflow(const char *routine)
{
	char buf[4];
	wchar_t wbuf[4];
	if (strcmp(routine, "sprintf") == 0)
		return __sprintf_chk(buf, 0, sizeof buf, "%s", "too long"); /* CALL sprintf */
	if (strcmp(routine, "snprintf") == 0)
		return __snprintf_chk(buf, 8, 0, sizeof buf, "%s", "too long"); /* CALL snprintf */
	if (strcmp(routine, "vsprintf") == 0 || strcmp(routine, "vsnprintf") == 0)
		return overflow_v(buf, sizeof buf, routine[2] == 'n', "%s", "too long");
	if (strcmp(routine, "swprintf") == 0)
		return __swprintf_chk(wbuf, 8, 0, 4, L"%s", "too long"); /* CALL swprintf */
	if (strcmp(routine, "vswprintf") == 0)
		return overflow_vw(wbuf, 4, L"%s", "too long");
	__chk_fail(); /* CALL chk_fail */
}
