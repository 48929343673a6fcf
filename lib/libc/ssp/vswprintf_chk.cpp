// SPDX-License-Identifier: MIT
// vswprintf_chk.cpp: __vswprintf_chk, vswprintf into a buffer of known
// capacity.

#include "hidden.h"

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

__asm__(".ident \"$Id$\"");

// The largest capacity, in wide characters, that an object can have.  A
// caller that cannot tell the size passes (size_t)-1 / sizeof(wchar_t),
// which is above it, as is every other capacity that no object has: such a
// capacity means "unknown", and len is not checked against it.  One above
// it is a power of two, so a known capacity is one with no bit at or above
// kCapacityBits: a shift and a test, where a comparison would have s390x
// load the 64-bit bound from a literal pool.
constexpr size_t kLargestCapacity = PTRDIFF_MAX / sizeof(wchar_t);
constexpr int kCapacityBits = __builtin_ctzll(kLargestCapacity + 1);
static_assert(kLargestCapacity + 1 == size_t{1} << kCapacityBits);

SSP_PUBLIC int __vswprintf_chk(wchar_t *buf, size_t len,
                               [[maybe_unused]] int flags,
                               size_t slen, const wchar_t *fmt,
                               va_list ap) noexcept
{
	// vswprintf writes up to len wide characters, which is only safe when
	// the buffer holds that many.  Output cut at len, and vswprintf's
	// negative result then, are its own contract, not an overflow.
	if (len > slen && (slen >> kCapacityBits) == 0)
		__ssp_chk_fail();
	return vswprintf(buf, len, fmt, ap);
}
SSP_HIDDEN_ALIAS(__vswprintf_chk, __ssp_vswprintf_chk);
