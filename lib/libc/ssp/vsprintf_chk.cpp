// SPDX-License-Identifier: MIT
// vsprintf_chk.cpp: __vsprintf_chk, vsprintf into a buffer of known capacity.

#include "hidden.h"

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

__asm__(".ident \"$Id$\"");

// The largest capacity that bounds vsnprintf.  Callers pass (size_t)-1 when
// they cannot tell the size, and no buffer has a size with the top bit set:
// such a capacity means "unknown", and the output is formatted unchecked.
// A C library other than glibc may refuse a vsnprintf size above INT_MAX
// (musl does, with EOVERFLOW); such a one bounds its vsprintf at INT_MAX
// bytes, which no capacity above INT_MAX can be exceeded by, so there those
// capacities take vsprintf as well and format as the unchecked call would.
// With a 32-bit size_t both bounds are INT_MAX.
#ifdef __GLIBC__
constexpr size_t kLargestBound = PTRDIFF_MAX;
#else
constexpr size_t kLargestBound = INT_MAX;
#endif

SSP_PUBLIC int __vsprintf_chk(char *buf, [[maybe_unused]] int flags,
                              size_t slen, const char *fmt, va_list ap) noexcept
{
	if (slen > kLargestBound)
		return vsprintf(buf, fmt, ap);

	// rv is the length of the whole output, which with its NUL fits only
	// when rv < slen; vsnprintf has stopped at slen bytes either way.  The
	// comparison is signed and exact: slen is at most PTRDIFF_MAX here, and
	// a negative rv, the formatter's error, is below it and goes back as it
	// came.
	int rv = vsnprintf(buf, slen, fmt, ap);
	if (rv >= static_cast<ptrdiff_t>(slen))
		__ssp_chk_fail();
	return rv;
}
SSP_HIDDEN_ALIAS(__vsprintf_chk, __ssp_vsprintf_chk);
