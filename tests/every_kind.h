// SPDX-License-Identifier: MIT
// every_kind.h: checks that a checked formatter formats arguments of every
// kind as the C library's vsnprintf does, and a conversion that fails.
#ifndef SSP_TESTS_EVERY_KIND_H
#define SSP_TESTS_EVERY_KIND_H

#include "guarded_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// The C library's own vsnprintf, as the reference for what the formatter
// returns and writes.
__attribute__((format(printf, 3, 4)))
inline int Reference(char *buf, std::size_t size, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	int rv = vsnprintf(buf, size, fmt, ap);
	va_end(ap);
	return rv;
}

// call(buf, slen, fmt, args...) formats as the reference does, at a capacity
// that just fits, at a roomy one and at SIZE_MAX.
template <class Call, class... Args>
void ExpectFormatsAsVsnprintf(Call call, const char *fmt, Args... args)
{
	char expected[512];
	const int n = Reference(expected, sizeof expected, fmt, args...);
	ASSERT_GE(n, 0);
	ASSERT_LT(n, static_cast<int>(sizeof expected));
	for (std::size_t slen : {std::size_t(n) + 1, std::size_t{4096}, SIZE_MAX}) {
		GuardedBuffer buf(std::size_t(n) + 1);
		EXPECT_EQ(call(buf.data(), slen, fmt, args...), n) << fmt << " " << slen;
		EXPECT_STREQ(buf.data(), expected) << slen;
	}
}

// More arguments than the registers hold, of every kind, so that the list is
// read from its registers, register pairs (long long and double on 32-bit
// PowerPC), floating-point registers and its overflow area.
template <class Call>
void ExpectEveryKindAsVsnprintf(Call call)
{
	ExpectFormatsAsVsnprintf(
		call,
		"%d %s %c %x %ld %lld %u %p %.17g %e %g %f %a %.3f "
		"%g %g %g %g %g %d %d %d %d %d|",
		-7, "str", 'c', 0xbeefu, -1L, 1LL << 40, 4000000000u,
		static_cast<void *>(nullptr), 0.1, 1e300, 2.5, -0.0, 1.0,
		3.14159, 1.5, 2.5, 3.5, 4.5, 5.5, 1, 2, 3, 4, 5);
	ExpectFormatsAsVsnprintf(call, "%lld|%d|%lld|%.17g|%d|%lld|%p|%s|%lld",
	                         -(1LL << 62), 1, 0x123456789abLL, 1.0 / 3, 2,
	                         -1LL, static_cast<void *>(&call), "end",
	                         9007199254740993LL);
	ExpectFormatsAsVsnprintf(call, "%s", "");
	ExpectFormatsAsVsnprintf(call, "%%%5.2s%-4d%+i", "abc", 7, 8);
}

// A wide character that the C locale cannot convert: the formatter fails,
// with the result and errno that the reference gives.
struct Unconvertible {
	const wchar_t wide[2] = {0x20AC, 0};
	int rv;
	int error;

	Unconvertible()
	{
		char scratch[64];
		errno = 0;
		rv = Reference(scratch, sizeof scratch, "%ls", wide);
		error = errno;
		EXPECT_LT(rv, 0);
	}
};

#endif
