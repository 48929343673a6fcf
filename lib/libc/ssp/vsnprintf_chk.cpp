// SPDX-License-Identifier: MIT
// vsnprintf_chk.cpp: __vsnprintf_chk, vsnprintf into a buffer of known
// capacity.

#include "checked.h"

__asm__(".ident \"$Id$\"");

SSP_PUBLIC int __vsnprintf_chk(char *buf, size_t len,
                               [[maybe_unused]] int flags,
                               size_t slen, const char *fmt,
                               va_list ap) noexcept
{
	return CheckedVsnprintf<SSP_VSNPRINTF_CHK, Site::kJumped>(buf, len, slen, fmt, ap);
}
