// SPDX-License-Identifier: MIT
// swprintf_chk.cpp: __swprintf_chk, swprintf into a buffer of known capacity.

#include "checked.h"

__asm__(".ident \"$Id$\"");

// __vswprintf_chk's check on the variadic arguments, made here.
SSP_PUBLIC int __swprintf_chk(wchar_t *buf, size_t len,
                              [[maybe_unused]] int flags, size_t slen,
                              const wchar_t *fmt, ...) noexcept
{
	va_list ap;
	va_start(ap, fmt);
	int rv = CheckedVswprintf<SSP_SWPRINTF_CHK, Site::kReturned>(buf, len, slen, fmt, ap);
	va_end(ap);
	return rv;
}
