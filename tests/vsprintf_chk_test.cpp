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

TEST(VsprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__vsprintf_chk);
	EXPECT_THIS_LIBRARYS(__chk_fail);
}

} // namespace
