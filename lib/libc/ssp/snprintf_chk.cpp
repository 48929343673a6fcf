// SPDX-License-Identifier: MIT
// snprintf_chk.cpp: __snprintf_chk, snprintf into a buffer of known capacity.

#include "checked.h"

__asm__(".ident \"$Id$\"");

// __vsnprintf_chk's check on the variadic arguments, made here.
SSP_PUBLIC int __snprintf_chk(char *buf, size_t len, [[maybe_unused]] int flags,
                              size_t slen, const char *fmt, ...) noexcept
{
	va_list ap;
	va_start(ap, fmt);
	int rv = CheckedVsnprintf<SSP_SNPRINTF_CHK, Site::kReturned>(buf, len, slen, fmt, ap);
	va_end(ap);
	return rv;
}
