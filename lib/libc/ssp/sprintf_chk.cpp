// SPDX-License-Identifier: MIT
// sprintf_chk.cpp: __sprintf_chk, sprintf into a buffer of known capacity.

#include "checked.h"

__asm__(".ident \"$Id$\"");

// __vsprintf_chk's check on the variadic arguments, made here.
SSP_PUBLIC int __sprintf_chk(char *buf, [[maybe_unused]] int flags,
                             size_t slen, const char *fmt, ...) noexcept
{
	va_list ap;
	va_start(ap, fmt);
	int rv = CheckedVsprintf<SSP_SPRINTF_CHK, Site::kReturned>(buf, slen, fmt, ap);
	va_end(ap);
	return rv;
}
