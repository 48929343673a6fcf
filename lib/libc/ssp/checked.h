// SPDX-License-Identifier: MIT
// checked.h: the checks of the sprintf, snprintf and swprintf pairs, each
// shared by the va_list routine, the variadic one and the end of the
// headers' out-of-line overload of the variadic one, which make them in
// their own frames: the routine that fails is then the one the program
// called, and its return address (or the overload's) the program's call
// site.
#ifndef SSP_CHECKED_H
#define SSP_CHECKED_H

#include "hidden.h"

#include <limits.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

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

// Each check takes the routine's own list by reference (List is va_list, or
// the pointer a va_list parameter is): a copy would cost the instructions of
// a list that is a record (aarch64).

// Where a failure says the overflow was caught.
enum class Site : unsigned char {
	// A va_list routine jumps to the failure routine in place of returning,
	// which leaves its return address where it is (a null site).
	kJumped,
	// A variadic one, which the compilers never let jump, hands it on.
	kReturned,
	// An entry of the headers' out-of-line overloads is given the program's
	// call site, the overload's own return address.
	kGiven,
};

// The end of a routine that caught an overflow, inlined into it, so that
// the return address is the routine's own.
template <ssp_routine routine, Site site>
[[gnu::always_inline]] inline int Fail(const void *given) noexcept
{
	return __ssp_chk_fail_at(routine, site == Site::kReturned ? __builtin_return_address(0)
	                                  : site == Site::kGiven  ? given
	                                                          : nullptr);
}

// vsprintf into buf of capacity slen.  rv is the length of the whole output,
// which with its NUL fits only when rv < slen; vsnprintf has stopped at slen
// bytes either way.  The comparison is signed and exact: slen is at most
// PTRDIFF_MAX here, and a negative rv, the formatter's error, is below it and
// goes back as it came.
template <ssp_routine routine, Site site, class List>
[[gnu::always_inline]] inline int CheckedVsprintf(char *buf, size_t slen,
                                                  const char *fmt,
                                                  List &ap,
                                                  const void *given = nullptr) noexcept
{
	if (slen > kLargestBound)
		return vsprintf(buf, fmt, ap);
	int rv = vsnprintf(buf, slen, fmt, ap);
	if (rv >= static_cast<ptrdiff_t>(slen))
		return Fail<routine, site>(given);
	return rv;
}

// vsnprintf writes up to len bytes, which is only safe when the buffer holds
// that many.  Output cut at len is vsnprintf's own contract, not an
// overflow.  An unknown capacity, (size_t)-1, is never below len.
template <ssp_routine routine, Site site, class List>
[[gnu::always_inline]] inline int CheckedVsnprintf(char *buf, size_t len,
                                                   size_t slen,
                                                   const char *fmt,
                                                   List &ap,
                                                   const void *given = nullptr) noexcept
{
	if (len > slen)
		return Fail<routine, site>(given);
	return vsnprintf(buf, len, fmt, ap);
}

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

// vswprintf writes up to len wide characters, which is only safe when the
// buffer holds that many.  Output cut at len, and vswprintf's negative
// result then, are its own contract, not an overflow.
template <ssp_routine routine, Site site, class List>
[[gnu::always_inline]] inline int CheckedVswprintf(wchar_t *buf, size_t len,
                                                   size_t slen,
                                                   const wchar_t *fmt,
                                                   List &ap,
                                                   const void *given = nullptr) noexcept
{
	if (len > slen && (slen >> kCapacityBits) == 0)
		return Fail<routine, site>(given);
	return vswprintf(buf, len, fmt, ap);
}

#endif
