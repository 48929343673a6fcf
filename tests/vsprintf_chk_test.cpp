// SPDX-License-Identifier: MIT
// vsprintf_chk_test.cpp: __vsprintf_chk with the real formatters and the
// real __chk_fail.

#include <ssp/ssp.h>
#include <ssp/stdio.h>

#include "every_kind.h"
#include "format.h"
#include "provenance.h"
#include "sprintf_contract.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unistd.h>

// ThreadSanitizer's shadow takes about four times the memory it shadows.
#if defined(__SANITIZE_THREAD__)
#define SSP_TEST_SHADOW_MULTIPLIES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SSP_TEST_SHADOW_MULTIPLIES 1
#endif
#endif

namespace {

class Contract : public testing::TestWithParam<SprintfParam> {};

TEST_P(Contract, ResultAndBuffer)
{
	ExpectSprintfContract(
		[](char *buf, int flags, std::size_t slen, const char *fmt,
		   const char *arg) { return Format(buf, flags, slen, fmt, arg); },
		GetParam());
}

INSTANTIATE_SPRINTF_CONTRACT(VsprintfChk, Contract);

TEST(VsprintfChk, FormatsEveryKindOfArgumentAsVsnprintf)
{
	ExpectEveryKindAsVsnprintf([](char *buf, std::size_t slen, const char *fmt,
	                              auto... args) {
		return Format(buf, 0, slen, fmt, args...);
	});
}

// In the C locale a wide character with no single-byte form cannot be
// converted: the formatter fails, and its result and errno pass through.
TEST(VsprintfChk, NegativeResultPassesThroughOnEveryRoad)
{
	const Unconvertible bad;
	for (std::size_t slen : {std::size_t{16}, std::size_t{1}, std::size_t{0},
	                         std::size_t{INT_MAX}, kTopBit, SIZE_MAX}) {
		char buf[64];
		errno = 0;
		EXPECT_EQ(Format(buf, 0, slen, "%ls", bad.wide), bad.rv) << slen;
		EXPECT_EQ(errno, bad.error) << slen;
	}
}

// Where size_t is wider than 32 bits, a capacity of 2 GiB is a size like
// any other: output of more than 2^31 characters stops at it, and vsnprintf
// reports an output too long for an int (negative) or __chk_fail ends it.
// It takes 2 GiB of memory, and runs alone (tests/CMakeLists.txt).
TEST(VsprintfChk, KnownCapacityOf2GiBIsNeverExceeded)
{
	if (sizeof(std::size_t) <= 4)
		GTEST_SKIP() << "2 GiB is an unknown capacity where size_t has 32 bits";
#ifdef SSP_TEST_SHADOW_MULTIPLIES
	GTEST_SKIP() << "ThreadSanitizer's shadow would make the 2 GiB buffer about 10 GB; "
	                "the road of a 2 GiB capacity is tested by handover_test, unformatted";
#endif
	std::optional<GuardedBuffer> buf;
	try {
		buf.emplace(kTopBit);
	} catch (const std::exception &) {
		GTEST_SKIP() << "no room for a buffer of 2 GiB";
	}
	// INT_MAX spaces and one more character: 2^31 in all.
	EXPECT_EXIT(
		{
			volatile int width = INT_MAX; // unseen by the format checker
			const int rv = Format(buf->data(), 0, kTopBit, "%*s%s", width, "", "x");
			_exit(rv < 0 ? 0 : 1);
		},
		[](int status) {
			return testing::ExitedWithCode(0)(status) ||
			       testing::KilledBySignal(SIGABRT)(status);
		},
		"");
	EXPECT_TRUE(buf->front_untouched());
}

// An output longer than INT_MAX characters is the formatter's error on the
// checked road too, whatever the capacity: -1 with EOVERFLOW, the buffer
// holding the output cut at its capacity, nothing written past it.
TEST(VsprintfChk, OutputLongerThanIntMaxReturnsEoverflow)
{
#ifdef SSP_TEST_EMULATED
	GTEST_SKIP() << "formatting 2^31 characters takes minutes under emulation";
#endif
	GuardedBuffer buf(16);
	volatile int width = INT_MAX; // unseen by the format checker
	errno = 0;
	EXPECT_EQ(Format(buf.data(), 0, buf.capacity(), "%*s%s", width, "", "x"), -1);
	EXPECT_EQ(errno, EOVERFLOW);
	EXPECT_EQ(buf.contents(), std::string(15, ' ') + '\0');
	EXPECT_TRUE(buf.front_untouched());
}

TEST(VsprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__vsprintf_chk);
	EXPECT_THIS_LIBRARYS(__chk_fail);
}

} // namespace
