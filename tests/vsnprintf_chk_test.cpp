// SPDX-License-Identifier: MIT
// vsnprintf_chk_test.cpp: __vsnprintf_chk with the real formatter and the
// real __chk_fail.

#include <ssp/ssp.h>
#include <ssp/stdio.h>

#include "every_kind.h"
#include "format.h"
#include "provenance.h"
#include "snprintf_contract.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace {

// Sends the shared case table through FormatN, which takes the bound len apart from the capacity
// slen, then tries varied arguments and a conversion that fails.
class Contract : public testing::TestWithParam<SnprintfParam> {};

TEST_P(Contract, ResultAndBuffer)
{
	ExpectSnprintfContract(
		[](char *buf, std::size_t len, int flags, std::size_t slen,
		   const char *fmt, const char *arg) {
			return FormatN(buf, len, flags, slen, fmt, arg);
		},
		GetParam());
}

INSTANTIATE_SNPRINTF_CONTRACT(VsnprintfChk, Contract);

TEST(VsnprintfChk, FormatsEveryKindOfArgumentAsVsnprintf)
{
	ExpectEveryKindAsVsnprintf([](char *buf, std::size_t slen, const char *fmt,
	                              auto... args) {
		// The bound follows slen up to 4096 and stops there, so len never exceeds slen: 16 gives
		// 16, SIZE_MAX gives 4096.
		return FormatN(buf, slen < 4096 ? slen : 4096, 0, slen, fmt, args...);
	});
}

TEST(VsnprintfChk, NegativeResultPassesThrough)
{
	const Unconvertible bad;
	for (std::size_t slen : {std::size_t{16}, SIZE_MAX}) {
		char buf[64];
		// Cleared on each pass, so that an errno left by the pass before cannot satisfy the check
		// below.
		errno = 0;
		EXPECT_EQ(FormatN(buf, 16, 0, slen, "%ls", bad.wide), bad.rv) << slen;
		EXPECT_EQ(errno, bad.error) << slen;
	}
}

TEST(VsnprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__vsnprintf_chk);
	EXPECT_THIS_LIBRARYS(__chk_fail);
}

} // namespace
