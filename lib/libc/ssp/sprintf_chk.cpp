// SPDX-License-Identifier: MIT
// sprintf_chk.cpp: __sprintf_chk, sprintf into a buffer of known capacity.

#include "hidden.h"

#include <stdarg.h>

__asm__(".ident \"$Id$\"");

// __vsprintf_chk on the variadic arguments.
SSP_PUBLIC int __sprintf_chk(char *buf, int flags, size_t slen,
                             const char *fmt, ...) noexcept
{
	va_list ap;
	va_start(ap, fmt);
	int rv = __ssp_vsprintf_chk(buf, flags, slen, fmt, ap);
	va_end(ap);
	return rv;
}
