// SPDX-License-Identifier: MIT
// swprintf_chk.cpp: __swprintf_chk, swprintf into a buffer of known capacity.

#include "hidden.h"

#include <stdarg.h>

__asm__(".ident \"$Id$\"");

// __vswprintf_chk on the variadic arguments.
SSP_PUBLIC int __swprintf_chk(wchar_t *buf, size_t len, int flags,
                              size_t slen, const wchar_t *fmt,
                              ...) noexcept
{
	va_list ap;
	va_start(ap, fmt);
	int rv = __ssp_vswprintf_chk(buf, len, flags, slen, fmt, ap);
	va_end(ap);
	return rv;
}
