// SPDX-License-Identifier: MIT
// snprintf_chk.cpp: __snprintf_chk, snprintf into a buffer of known capacity.

#include "hidden.h"

#include <stdarg.h>

__asm__(".ident \"$Id$\"");

// __vsnprintf_chk on the variadic arguments.
SSP_PUBLIC int __snprintf_chk(char *buf, size_t len, int flags,
                              size_t slen, const char *fmt,
                              ...) noexcept
{
	va_list ap;
	va_start(ap, fmt);
	int rv = __ssp_vsnprintf_chk(buf, len, flags, slen, fmt, ap);
	va_end(ap);
	return rv;
}
