// vsprintf_chk_test.cpp: __vsprintf_chk with the real formatters and the
// real __chk_fail, into buffers that end against an inaccessible page.

#include <ssp/ssp.h>
#include <ssp/stdio.h>

#include "capacities.h"
#include "chk_fail_message.h"
#include "format.h"
#include "guarded_buffer.h"
#include "provenance.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

namespace {

// The C library's own vsnprintf, as the reference for what the formatter
// returns and writes.
__attribute__((format(printf, 3, 4)))
int Reference(char *buf, std::size_t size, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	int rv = vsnprintf(buf, size, fmt, ap);
	va_end(ap);
	return rv;
}

struct Case {
	const char *name;
	std::size_t slen;
	const char *fmt;
	const char *arg;
	bool fails;       // ends in __chk_fail
	const char *text; // the buffer afterwards: this text and a NUL
	                  // (nothing at all when slen is 0)
};

const Case kCases[] = {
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
	{"TopBitSetIsUnchecked", kTopBit, "hello, %s", "world", false,
	 "hello, world"},
	{"AllOnes32IsUnchecked", kAllOnes32, "%s", "unchecked", false,
	 "unchecked"},
	{"SizeMaxIsUnchecked", SIZE_MAX, "%s", "unchecked", false, "unchecked"},
	{"UncheckedEmptyOutput", SIZE_MAX, "%s", "", false, ""},
};

class Contract
	: public testing::TestWithParam<std::tuple<Case, int>> {};

// A buffer of slen bytes; where slen is no real size, one that holds just
// the expected output, so that the guard page shows any byte beyond it.
std::size_t Capacity(const Case &c)
{
	return c.fails || c.slen <= 4096 ? c.slen : std::strlen(c.text) + 1;
}

TEST_P(Contract, ResultAndBuffer)
{
	const auto &[c, flags] = GetParam();
	GuardedBuffer buf(Capacity(c));
	if (c.fails) {
		EXPECT_EXIT(Format(buf.data(), flags, c.slen, c.fmt, c.arg),
		            testing::KilledBySignal(SIGABRT), kChkFailMessage);
		if (c.slen == 0)
			EXPECT_EQ(buf.contents(), "");
		else
			EXPECT_EQ(buf.contents(), std::string(c.text) + '\0');
	} else {
		int rv = Format(buf.data(), flags, c.slen, c.fmt, c.arg);
		EXPECT_EQ(rv, static_cast<int>(std::strlen(c.text)));
		EXPECT_EQ(buf.contents().substr(0, rv + 1),
		          std::string(c.text) + '\0');
	}
	EXPECT_TRUE(buf.front_untouched());
}

std::string ContractName(
	const testing::TestParamInfo<std::tuple<Case, int>> &info)
{
	return std::string(std::get<0>(info.param).name) + "_Flags" +
	       IntName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(VsprintfChk, Contract,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::ValuesIn(kFlags)),
                         ContractName);

// Formats as vsnprintf does, at a capacity that just fits, at a roomy one and
// on the unchecked road.
template <class... Args>
void ExpectFormatsAsVsnprintf(const char *fmt, Args... args)
{
	char expected[512];
	const int n = Reference(expected, sizeof expected, fmt, args...);
	ASSERT_GE(n, 0);
	ASSERT_LT(n, static_cast<int>(sizeof expected));
	for (std::size_t slen : {std::size_t(n) + 1, std::size_t{4096}, SIZE_MAX}) {
		GuardedBuffer buf(std::size_t(n) + 1);
		EXPECT_EQ(Format(buf.data(), 0, slen, fmt, args...), n) << slen;
		EXPECT_STREQ(buf.data(), expected) << slen;
	}
}

// More arguments than the registers hold, of both kinds, so that the list is
// read from its registers and from its overflow area.
TEST(VsprintfChk, FormatsEveryKindOfArgumentAsVsnprintf)
{
	ExpectFormatsAsVsnprintf(
		"%d %s %c %x %ld %lld %u %p %.17g %e %g %f %a %.3f "
		"%g %g %g %g %g %d %d %d %d %d|",
		-7, "str", 'c', 0xbeefu, -1L, 1LL << 40, 4000000000u,
		static_cast<void *>(nullptr), 0.1, 1e300, 2.5, -0.0, 1.0,
		3.14159, 1.5, 2.5, 3.5, 4.5, 5.5, 1, 2, 3, 4, 5);
	ExpectFormatsAsVsnprintf("%s", "");
	ExpectFormatsAsVsnprintf("%%%5.2s%-4d%+i", "abc", 7, 8);
}

// In the C locale a wide character with no single-byte form cannot be
// converted: the formatter fails, and its result and errno pass through.
TEST(VsprintfChk, NegativeResultPassesThroughOnEveryRoad)
{
	const wchar_t wide[] = {0x20AC, 0};
	char scratch[64];
	errno = 0;
	const int expected = Reference(scratch, sizeof scratch, "%ls", wide);
	ASSERT_LT(expected, 0);
	const int expected_errno = errno;

	for (std::size_t slen : {std::size_t{16}, std::size_t{1}, std::size_t{0},
	                         std::size_t{INT_MAX}, kTopBit, SIZE_MAX}) {
		char buf[64];
		errno = 0;
		EXPECT_EQ(Format(buf, 0, slen, "%ls", wide), expected) << slen;
		EXPECT_EQ(errno, expected_errno) << slen;
	}
}

TEST(VsprintfChk, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__vsprintf_chk);
	EXPECT_THIS_LIBRARYS(__chk_fail);
}

} // namespace
