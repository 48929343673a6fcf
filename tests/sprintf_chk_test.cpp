// SPDX-License-Identifier: MIT
// sprintf_chk_test.cpp: __sprintf_chk with the real formatters and the real
// __chk_fail: __vsprintf_chk's contract on its variadic arguments.

#include <ssp/ssp.h>
#include <ssp/stdio.h>

#include "every_kind.h"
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
		   const char *arg) { return __sprintf_chk(buf, flags, slen, fmt, arg); },
		GetParam());
}

INSTANTIATE_SPRINTF_CONTRACT(SprintfChk, Contract);

// The variadic arguments arrive as they were passed, on both roads: in
// registers, in pairs of them, in floating-point registers and on the stack.
TEST(SprintfChk, FormatsEveryKindOfArgumentAsVsnprintf)
{
	ExpectEveryKindAsVsnprintf([](char *buf, std::size_t slen, const char *fmt,
	                              auto... args) {
		return __sprintf_chk(buf, 0, slen, fmt, args...);
	});
}

TEST(SprintfChk, NegativeResultPassesThroughOnEveryRoad)
{
	const Unconvertible bad;
	for (std::size_t slen : {std::size_t{16}, std::size_t{0}, kTopBit, SIZE_MAX}) {
		char buf[64];
		errno = 0;
		EXPECT_EQ(__sprintf_chk(buf, 0, slen, "%ls", bad.wide), bad.rv) << slen;
		EXPECT_EQ(errno, bad.error) << slen;
	}
}

TEST(SprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__sprintf_chk);
}

} // namespace
