// SPDX-License-Identifier: MIT
// swprintf_chk_test.cpp: __swprintf_chk with the real formatter and the real
// __chk_fail: __vswprintf_chk's contract on its variadic arguments.

#include <ssp/ssp.h>
#include <ssp/wchar.h>

#include "provenance.h"
#include "swprintf_contract.h"

#include <gtest/gtest.h>

namespace {

class Contract : public testing::TestWithParam<SwprintfParam> {};

TEST_P(Contract, ResultAndBuffer)
{
	ExpectSwprintfContract(
		[](wchar_t *buf, std::size_t len, int flags, std::size_t slen,
		   const wchar_t *fmt) {
			return __swprintf_chk(buf, len, flags, slen, fmt, L"wide", "narrow", 42,
			                      wint_t{L'c'});
		},
		GetParam());
}

INSTANTIATE_SWPRINTF_CONTRACT(SwprintfChk, Contract);

// The variadic arguments arrive as they were passed: in registers, in pairs
// of them, in floating-point registers and on the stack.
TEST(SwprintfChk, FormatsEveryKindOfArgumentAsVswprintf)
{
	const wchar_t *fmt = L"%d %s %lc %x %ld %lld %u %p %.17g %e %g %f %a %.3f "
	                     L"%g %g %g %g %g %d %d %d %d %ls|";
	wchar_t expected[512], buf[512];
#define SSP_EVERY_KIND -7, "str", wint_t{L'c'}, 0xbeefu, -1L, 1LL << 40, 4000000000u, \
	static_cast<void *>(nullptr), 0.1, 1e300, 2.5, -0.0, 1.0, 3.14159, 1.5, 2.5,    \
	3.5, 4.5, 5.5, 1, 2, 3, 4, L"end"
	const int n = UncheckedSwprintf(expected, 512, fmt, SSP_EVERY_KIND);
	ASSERT_GT(n, 0);
	for (std::size_t slen : {std::size_t{512}, kUnknownWide}) {
		EXPECT_EQ(__swprintf_chk(buf, 512, 0, slen, fmt, SSP_EVERY_KIND), n) << slen;
		EXPECT_EQ(std::wstring(buf), std::wstring(expected)) << slen;
	}
#undef SSP_EVERY_KIND
}

TEST(SwprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__swprintf_chk);
}

} // namespace
