// SPDX-License-Identifier: MIT
// snprintf_chk_test.cpp: __snprintf_chk with the real formatter and the real
// __chk_fail: __vsnprintf_chk's contract on its variadic arguments.

#include <ssp/ssp.h>
#include <ssp/stdio.h>

#include "every_kind.h"
#include "provenance.h"
#include "snprintf_contract.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace {

class Contract : public testing::TestWithParam<SnprintfParam> {};

TEST_P(Contract, ResultAndBuffer)
{
	ExpectSnprintfContract(
		[](char *buf, std::size_t len, int flags, std::size_t slen,
		   const char *fmt, const char *arg) {
			return __snprintf_chk(buf, len, flags, slen, fmt, arg);
		},
		GetParam());
}

INSTANTIATE_SNPRINTF_CONTRACT(SnprintfChk, Contract);

// The variadic arguments arrive as they were passed: in registers, in pairs
// of them, in floating-point registers and on the stack.
TEST(SnprintfChk, FormatsEveryKindOfArgumentAsVsnprintf)
{
	ExpectEveryKindAsVsnprintf([](char *buf, std::size_t slen, const char *fmt,
	                              auto... args) {
		return __snprintf_chk(buf, slen < 4096 ? slen : 4096, 0, slen, fmt,
		                      args...);
	});
}

TEST(SnprintfChk, NegativeResultPassesThrough)
{
	const Unconvertible bad;
	char buf[64];
	errno = 0;
	EXPECT_EQ(__snprintf_chk(buf, 16, 0, 16, "%ls", bad.wide), bad.rv);
	EXPECT_EQ(errno, bad.error);
}

TEST(SnprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__snprintf_chk);
}

} // namespace
