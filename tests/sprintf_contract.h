// SPDX-License-Identifier: MIT
// sprintf_contract.h: the contract of __vsprintf_chk, which __sprintf_chk
// meets too, as a table of cases run with the real formatters and the real
// __chk_fail, into buffers that end against an inaccessible page.
#ifndef SSP_TESTS_SPRINTF_CONTRACT_H
#define SSP_TESTS_SPRINTF_CONTRACT_H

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

struct SprintfCase {
	const char *name;
	std::size_t slen;
	const char *fmt;
	const char *arg;
	bool fails;       // ends in __chk_fail
	const char *text; // the buffer afterwards: this text and a NUL
	                  // (nothing at all when slen is 0)
};

inline const SprintfCase kSprintfCases[] = {
	{"FitsWithRoomToSpare", 16, "hello, %s", "world", false, "hello, world"},
	{"EmptyOutputFitsInOneByte", 1, "%s", "", false, ""},
	{"OneCharShortFitsWithNulInLastByte", 6, "%s", "hello", false, "hello"},
	{"ExactlySlenCharsFails", 5, "%s", "hello", true, "hell"},
	{"OneCharInOneByteFails", 1, "%s", "x", true, ""},
	{"FarTooLongFails", 8, "%s", "a line much longer than eight", true,
	 "a line "},
	{"EmptyOutputAtSlenZeroFails", 0, "%s", "", true, ""},
	{"TextAtSlenZeroFailsWritingNothing", 0, "%s", "hello", true, ""},
	{"IntMaxIsStillChecked", INT_MAX, "hello, %s", "world", false,
	 "hello, world"},
	{"AllOnes32IsUnchecked", kAllOnes32, "%s", "unchecked", false,
	 "unchecked"},
	{"SizeMaxIsUnchecked", SIZE_MAX, "%s", "unchecked", false, "unchecked"},
	{"UncheckedEmptyOutput", SIZE_MAX, "%s", "", false, ""},
	// Unchecked with a 32-bit size_t, a size with a wider one.
	{"TwoGiBFormatsWhole", kTopBit, "hello, %s", "world", false,
	 "hello, world"},
};

// __vsprintf_chk or __sprintf_chk, formatting one string.
using SprintfEntry = int (*)(char *buf, int flags, std::size_t slen,
                             const char *fmt, const char *arg);

using SprintfParam = std::tuple<SprintfCase, int>; // the case, flags

// A buffer of slen bytes; where slen is no real size, one that holds just
// the expected output, so that the guard page shows any byte beyond it.
inline std::size_t SprintfCapacity(const SprintfCase &c)
{
	return c.fails || c.slen <= 4096 ? c.slen : std::strlen(c.text) + 1;
}

inline void ExpectSprintfContract(SprintfEntry call, const SprintfParam &param)
{
	const auto &[c, flags] = param;
	GuardedBuffer buf(SprintfCapacity(c));
	if (c.fails) {
		EXPECT_EXIT(call(buf.data(), flags, c.slen, c.fmt, c.arg),
		            testing::KilledBySignal(SIGABRT), kChkFailMessage);
		if (c.slen == 0)
			EXPECT_EQ(buf.contents(), "");
		else
			EXPECT_EQ(buf.contents(), std::string(c.text) + '\0');
	} else {
		int rv = call(buf.data(), flags, c.slen, c.fmt, c.arg);
		EXPECT_EQ(rv, static_cast<int>(std::strlen(c.text)));
		EXPECT_EQ(buf.contents().substr(0, rv + 1),
		          std::string(c.text) + '\0');
	}
	EXPECT_TRUE(buf.front_untouched());
}

#define INSTANTIATE_SPRINTF_CONTRACT(prefix, suite)                         \
	INSTANTIATE_TEST_SUITE_P(prefix, suite,                                \
	                         testing::Combine(                             \
		                         testing::ValuesIn(kSprintfCases),         \
		                         testing::ValuesIn(kFlags)),               \
	                         [](const auto &info) {                        \
		                         return CaseFlagsName(info.param);         \
	                         })

#endif
