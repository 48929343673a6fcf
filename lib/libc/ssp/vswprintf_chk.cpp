// SPDX-License-Identifier: MIT
// vswprintf_chk.cpp: __vswprintf_chk, vswprintf into a buffer of known
// capacity.

#include "checked.h"

__asm__(".ident \"$Id$\"");

SSP_PUBLIC int __vswprintf_chk(wchar_t *buf, size_t len,
                               [[maybe_unused]] int flags,
                               size_t slen, const wchar_t *fmt,
                               va_list ap) noexcept
{
	return CheckedVswprintf<SSP_VSWPRINTF_CHK, Site::kJumped>(buf, len, slen, fmt, ap);
}
