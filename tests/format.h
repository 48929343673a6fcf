// SPDX-License-Identifier: MIT
// format.h: the checked formatters that take a va_list, called as a caller of
// vsprintf or vsnprintf would call them, from a function of its own that
// takes the values to format.
#ifndef SSP_TESTS_FORMAT_H
#define SSP_TESTS_FORMAT_H

#include <ssp/stdio.h>

#include <cstdarg>
#include <cstddef>

__attribute__((format(printf, 4, 5)))
inline int Format(char *buf, int flags, std::size_t slen, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __vsprintf_chk(buf, flags, slen, fmt, ap);
	va_end(ap);
	return rv;
}

__attribute__((format(printf, 5, 6)))
inline int FormatN(char *buf, std::size_t len, int flags, std::size_t slen,
                   const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __vsnprintf_chk(buf, len, flags, slen, fmt, ap);
	va_end(ap);
	return rv;
}

#endif
