// SPDX-License-Identifier: MIT
// vsnprintf_chk.cpp: __vsnprintf_chk, vsnprintf into a buffer of known
// capacity.

#include "hidden.h"

#include <stdio.h>

__asm__(".ident \"$Id$\"");

SSP_PUBLIC int __vsnprintf_chk(char *buf, size_t len,
                               [[maybe_unused]] int flags,
                               size_t slen, const char *fmt,
                               va_list ap) noexcept
{
	// vsnprintf writes up to len bytes, which is only safe when the buffer
	// holds that many.  Output cut at len is vsnprintf's own contract, not
	// an overflow.  An unknown capacity, (size_t)-1, is never below len.
	if (len > slen)
		__ssp_chk_fail();
	return vsnprintf(buf, len, fmt, ap);
}
SSP_HIDDEN_ALIAS(__vsnprintf_chk, __ssp_vsnprintf_chk);
