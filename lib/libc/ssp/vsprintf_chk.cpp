// SPDX-License-Identifier: MIT
// vsprintf_chk.cpp: __vsprintf_chk, vsprintf into a buffer of known capacity.

#include "checked.h"

__asm__(".ident \"$Id$\"");

SSP_PUBLIC int __vsprintf_chk(char *buf, [[maybe_unused]] int flags,
                              size_t slen, const char *fmt, va_list ap) noexcept
{
	return CheckedVsprintf<SSP_VSPRINTF_CHK, Site::kJumped>(buf, slen, fmt, ap);
}
