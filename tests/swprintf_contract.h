// SPDX-License-Identifier: MIT
// swprintf_contract.h: the contract of __vswprintf_chk, which
// __swprintf_chk meets too, as a table of cases run with the real formatter
// and the real __chk_fail, into buffers that end against an inaccessible
// page.  Where the bound fits the capacity, result, errno and every byte of
// the buffer must be those of the C library's own vswprintf with the same
// bound into a buffer of the same size: C libraries differ in what they
// leave there when the output is cut at len.
#ifndef SSP_TESTS_SWPRINTF_CONTRACT_H
#define SSP_TESTS_SWPRINTF_CONTRACT_H

#include "capacities.h"
#include "chk_fail_message.h"
#include "guarded_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <string>
#include <tuple>

// Capacities in wide characters: what a caller that knows no size passes,
// and the largest one an object can have.
constexpr std::size_t kUnknownWide = SIZE_MAX / sizeof(wchar_t);
constexpr std::size_t kLargestWide = std::size_t{PTRDIFF_MAX} / sizeof(wchar_t);

struct SwprintfCase {
	const char *name;
	std::size_t len;  // the bound the caller gives, in wide characters
	std::size_t slen; // the buffer's capacity, in wide characters
	const wchar_t *fmt; // of the arguments L"wide", "narrow", 42, L'c'
	bool fails;       // ends in __chk_fail, before anything is written
};

inline const SwprintfCase kSwprintfCases[] = {
	{"FitsWithRoomToSpare", 32, 32, L"%ls|%s|%d|%lc", false},
	{"WidthsAndFlags", 40, 40, L"%10ls|%-8s|%+5d|%3lc", false},
	{"Precisions", 16, 16, L"%.2ls|%.3s|%.4d", false},
	{"PositionalArguments", 32, 32, L"%4$lc %3$d %2$s %1$ls", false},
	{"LenBelowSlenCutsAtLen", 4, 16, L"%ls%s", false},
	{"LenEqualsSlenFitsExactly", 11, 11, L"%ls%s", false},
	{"LenEqualsSlenCutsNegative", 10, 10, L"%ls%s", false},
	{"LenOneHoldsOnlyTheNul", 1, 1, L"%ls", false},
	{"LenZeroWritesNothing", 0, 16, L"%ls", false},
	{"LenZeroSlenZeroWritesNothing", 0, 0, L"%ls", false},
	{"LenOneAboveSlenFails", 17, 16, L"%ls", true},
	{"LenAboveSlenFailsForEmptyOutput", 2, 1, L"", true},
	{"LenOneAtSlenZeroFails", 1, 0, L"", true},
	{"LenSizeMaxAboveSlenFails", SIZE_MAX, 16, L"%ls", true},
	{"LargestKnownCapacityIsChecked", kLargestWide + 1, kLargestWide, L"%ls", true},
	{"UnknownCapacityIsNoBound", 32, kUnknownWide, L"%ls|%s", false},
	{"UnknownCapacityCutsAtLen", 4, kUnknownWide, L"%ls|%s", false},
	{"UnknownCapacityHugeLen", kUnknownWide, kUnknownWide, L"%ls|%s", false},
	{"FirstUnknownCapacityIsNoBound", SIZE_MAX, kLargestWide + 1, L"%ls|%s", false},
	{"SizeMaxCapacityIsNoBound", SIZE_MAX, SIZE_MAX, L"%ls|%s", false},
	{"AllOnes32CapacityIsNoBound", 16, kAllOnes32, L"%ls", false},
};

// __vswprintf_chk or __swprintf_chk, or (checked false) the C library's
// vswprintf, on the arguments L"wide", "narrow", 42, L'c'.
using SwprintfEntry = int (*)(wchar_t *buf, std::size_t len, int flags,
                              std::size_t slen, const wchar_t *fmt);

inline int UncheckedSwprintf(wchar_t *buf, std::size_t len, const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = vswprintf(buf, len, fmt, ap);
	va_end(ap);
	return rv;
}

using SwprintfParam = std::tuple<SwprintfCase, int>; // the case, flags

inline void ExpectSwprintfContract(SwprintfEntry call, const SwprintfParam &param)
{
	const auto &[c, flags] = param;
	// A buffer of slen wide characters, or, where slen is no real size, of
	// what may be written.
	const std::size_t room = c.slen <= 64 ? c.slen : c.len <= 64 ? c.len : 64;
	GuardedBuffer buf(room * sizeof(wchar_t)), ref(room * sizeof(wchar_t));
	auto *wbuf = reinterpret_cast<wchar_t *>(buf.data());
	if (c.fails) {
		EXPECT_EXIT(call(wbuf, c.len, flags, c.slen, c.fmt),
		            testing::KilledBySignal(SIGABRT), kChkFailMessage);
	} else {
		errno = 0;
		const int want = UncheckedSwprintf(reinterpret_cast<wchar_t *>(ref.data()), c.len,
		                                   c.fmt, L"wide", "narrow", 42, wint_t{L'c'});
		const int error = errno;
		errno = 0;
		EXPECT_EQ(call(wbuf, c.len, flags, c.slen, c.fmt), want);
		EXPECT_EQ(errno, error);
	}
	EXPECT_EQ(buf.contents(), ref.contents());
	EXPECT_TRUE(buf.front_untouched());
}

#define INSTANTIATE_SWPRINTF_CONTRACT(prefix, suite)                        \
	INSTANTIATE_TEST_SUITE_P(prefix, suite,                                \
	                         testing::Combine(                             \
		                         testing::ValuesIn(kSwprintfCases),        \
		                         testing::ValuesIn(kFlags)),               \
	                         [](const auto &info) {                        \
		                         return CaseFlagsName(info.param);         \
	                         })

#endif
