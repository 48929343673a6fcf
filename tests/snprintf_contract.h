// SPDX-License-Identifier: MIT
// snprintf_contract.h: the contract of __vsnprintf_chk, which
// __snprintf_chk meets too, as a table of cases run with the real formatter
// and the real __chk_fail, into buffers that end against an inaccessible page.
#ifndef SSP_TESTS_SNPRINTF_CONTRACT_H
#define SSP_TESTS_SNPRINTF_CONTRACT_H

#include "capacities.h"
#include "chk_fail_message.h"
#include "guarded_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

struct SnprintfCase {
	const char *name;
	std::size_t len;  // the bound the caller gives
	std::size_t slen; // the buffer's capacity
	const char *fmt;
	const char *arg;
	bool fails;       // ends in __chk_fail, before anything is written
	int rv;           // else the result
	const char *text; // and the buffer's first bytes: this text and a NUL,
	                  // or nothing written at all where null
};

inline const SnprintfCase kSnprintfCases[] = {
	{"FitsWithRoomToSpare", 16, 16, "hello, %s", "world", false, 12,
	 "hello, world"},
	{"LenBelowSlenTruncatesAtLen", 4, 16, "%s", "hello", false, 5, "hel"},
	{"LenEqualsSlenFits", 6, 6, "%s", "hello", false, 5, "hello"},
	{"LenEqualsSlenTruncates", 5, 5, "%s", "hello", false, 5, "hell"},
	{"LenOneHoldsOnlyTheNul", 1, 1, "%s", "hello", false, 5, ""},
	{"LenZeroWritesNothing", 0, 16, "%s", "hello", false, 5, nullptr},
	{"LenZeroSlenZeroWritesNothing", 0, 0, "%s", "hello", false, 5, nullptr},
	{"LenOneAboveSlenFails", 17, 16, "%s", "hi", true, 0, nullptr},
	{"LenAboveSlenFailsForEmptyOutput", 2, 1, "%s", "", true, 0, nullptr},
	{"LenOneAtSlenZeroFails", 1, 0, "%s", "", true, 0, nullptr},
	{"LenIntMaxAboveSlenFails", INT_MAX, 16, "%s", "hi", true, 0, nullptr},
	{"LenSizeMaxAboveSlenFails", SIZE_MAX, 16, "%s", "hi", true, 0, nullptr},
	{"UnknownCapacityIsNoBound", 16, SIZE_MAX, "hello, %s", "world", false,
	 12, "hello, world"},
	{"UnknownCapacityTruncatesAtLen", 4, SIZE_MAX, "%s", "hello", false, 5,
	 "hel"},
	{"AllOnes32CapacityIsNoBound", 16, kAllOnes32, "%s", "hello", false, 5,
	 "hello"},
};

// __vsnprintf_chk or __snprintf_chk, formatting one string.
using SnprintfEntry = int (*)(char *buf, std::size_t len, int flags,
                              std::size_t slen, const char *fmt,
                              const char *arg);

using SnprintfParam = std::tuple<SnprintfCase, int>; // the case, flags

inline void ExpectSnprintfContract(SnprintfEntry call,
                                   const SnprintfParam &param)
{
	const auto &[c, flags] = param;
	// A buffer of slen bytes, or of len where slen is no real size.
	GuardedBuffer buf(c.slen <= 4096 ? c.slen : c.len);
	std::string expected(buf.capacity(), GuardedBuffer::kFill);
	if (c.fails) {
		EXPECT_EXIT(call(buf.data(), c.len, flags, c.slen, c.fmt, c.arg),
		            testing::KilledBySignal(SIGABRT), kChkFailMessage);
	} else {
		EXPECT_EQ(call(buf.data(), c.len, flags, c.slen, c.fmt, c.arg), c.rv);
		if (c.text != nullptr)
			expected.replace(0, std::strlen(c.text) + 1, c.text,
			                 std::strlen(c.text) + 1);
	}
	EXPECT_EQ(buf.contents(), expected);
	EXPECT_TRUE(buf.front_untouched());
}

#define INSTANTIATE_SNPRINTF_CONTRACT(prefix, suite)                        \
	INSTANTIATE_TEST_SUITE_P(prefix, suite,                                \
	                         testing::Combine(                             \
		                         testing::ValuesIn(kSnprintfCases),        \
		                         testing::ValuesIn(kFlags)),               \
	                         [](const auto &info) {                        \
		                         return CaseFlagsName(info.param);         \
	                         })

#endif
