// SPDX-License-Identifier: MIT
// vswprintf_chk_test.cpp: __vswprintf_chk with the real formatter and the
// real __chk_fail.

#include <ssp/ssp.h>
#include <ssp/wchar.h>

#include "provenance.h"
#include "swprintf_contract.h"

#include <gtest/gtest.h>

#include <cstdarg>

namespace {

// Turns a variadic call into the va_list that __vswprintf_chk takes, so that the shared case table
// can drive it with fixed arguments.
int FormatW(wchar_t *buf, std::size_t len, int flags, std::size_t slen,
            const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __vswprintf_chk(buf, len, flags, slen, fmt, ap);
	va_end(ap);
	return rv;
}

class Contract : public testing::TestWithParam<SwprintfParam> {};

TEST_P(Contract, ResultAndBuffer)
{
	ExpectSwprintfContract(
		[](wchar_t *buf, std::size_t len, int flags, std::size_t slen,
		   const wchar_t *fmt) {
			// These must match, in order and type, what ExpectSwprintfContract gives vswprintf for
			// the expected result; the positional case counts on it, %4$lc taking L'c' and %1$ls
			// taking L"wide".
			return FormatW(buf, len, flags, slen, fmt, L"wide", "narrow", 42,
			               wint_t{L'c'});
		},
		GetParam());
}

INSTANTIATE_SWPRINTF_CONTRACT(VswprintfChk, Contract);

TEST(VswprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__vswprintf_chk);
	EXPECT_THIS_LIBRARYS(__chk_fail);
}

} // namespace
