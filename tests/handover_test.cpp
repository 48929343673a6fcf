// SPDX-License-Identifier: MIT
// handover_test.cpp: what the checked formatters hand to the C library's
// formatters and what they make of the formatter's result.
//
// This program links the routines' own objects and defines vsnprintf,
// vsprintf, vswprintf and the library's hidden failure routine itself, so it
// sees every call the routines make.  The formatters record the call, then either
// format for real or return a chosen result; the failure routine records the
// call, the routine it names, and jumps back to the test.

#include <ssp/ssp.h>
#include <ssp/stdio.h>
#include <ssp/wchar.h>

#include "../lib/libc/ssp/hidden.h"

#include "capacities.h"
#include "guarded_buffer.h"
#include "provenance.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

// A va_list as a function parameter holds it: a pointer where va_list is an
// array (x86-64, PowerPC, s390x), a record (aarch64, 32-bit ARM) or a
// pointer itself (i386, mips, riscv64).
using PassedList = std::decay_t<va_list>;

// Whether two lists are the same list: the same bytes, as handed on.
bool SameList(const PassedList &a, const PassedList &b)
{
	return std::memcmp(&a, &b, sizeof a) == 0;
}

enum class Formatter { None, Vsnprintf, Vsprintf, Vswprintf };

struct Seen {
	int calls = 0;
	Formatter formatter = Formatter::None;
	char *buf = nullptr;
	std::size_t slen = 0;
	const char *fmt = nullptr;
	PassedList ap{};
	int first_arg = 0;
	int chk_fail_calls = 0;
	int routine = -1; // the routine the failure names
};

Seen seen;
std::optional<int> chosen_result; // unset: format for real
std::jmp_buf escape;

template <class Fn>
Fn Real(const char *name)
{
	return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Records a formatter call; returns the chosen result, if any, after
// reading the first argument from the list.
std::optional<int> Record(Formatter f, char *buf, std::size_t slen,
                          const char *fmt, PassedList ap)
{
	++seen.calls;
	seen.formatter = f;
	seen.buf = buf;
	seen.slen = slen;
	seen.fmt = fmt;
	seen.ap = ap;
	if (chosen_result)
		seen.first_arg = va_arg(ap, int);
	return chosen_result;
}

struct Outcome {
	bool failed;
	int rv;
};

// Runs call(); a call of __chk_fail ends up here as a failed outcome.
template <class Call>
Outcome Attempt(Call call)
{
	seen = Seen{};
	if (setjmp(escape) != 0)
		return {true, 0};
	return {false, call()};
}

PassedList handed; // the list that the test handed to the routine

// __vsprintf_chk and __vsnprintf_chk with the arguments given.
Outcome AttemptV(char *buf, int flags, std::size_t slen, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	handed = ap;
	const Outcome out =
		Attempt([&] { return __vsprintf_chk(buf, flags, slen, fmt, ap); });
	va_end(ap);
	return out;
}

Outcome AttemptVN(char *buf, std::size_t len, int flags, std::size_t slen,
                  const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	handed = ap;
	const Outcome out = Attempt(
		[&] { return __vsnprintf_chk(buf, len, flags, slen, fmt, ap); });
	va_end(ap);
	return out;
}

} // namespace

extern "C" int vsnprintf(char *buf, std::size_t slen, const char *fmt,
                         va_list ap) noexcept
{
	using Fn = int (*)(char *, std::size_t, const char *, va_list);
	static const Fn real = Real<Fn>("vsnprintf");
	if (auto rv = Record(Formatter::Vsnprintf, buf, slen, fmt, ap))
		return *rv;
	return real(buf, slen, fmt, ap);
}

extern "C" int vsprintf(char *buf, const char *fmt, va_list ap) noexcept
{
	using Fn = int (*)(char *, const char *, va_list);
	static const Fn real = Real<Fn>("vsprintf");
	if (auto rv = Record(Formatter::Vsprintf, buf, 0, fmt, ap))
		return *rv;
	return real(buf, fmt, ap);
}

// The wide formatter, recorded with its bound in slen.
extern "C" int vswprintf(wchar_t *buf, std::size_t len, const wchar_t *fmt,
                         va_list ap) noexcept
{
	using Fn = int (*)(wchar_t *, std::size_t, const wchar_t *, va_list);
	static const Fn real = Real<Fn>("vswprintf");
	if (auto rv = Record(Formatter::Vswprintf, reinterpret_cast<char *>(buf), len,
	                     reinterpret_cast<const char *>(fmt), ap))
		return *rv;
	return real(buf, len, fmt, ap);
}

extern "C" int __ssp_chk_fail_at(ssp_routine routine, const void *) noexcept
{
	++seen.chk_fail_calls;
	seen.routine = routine;
	std::longjmp(escape, 1);
}

namespace {

constexpr int kSentinel = 0x5eed;
// The largest size, and the smallest unknown capacity: the top bit set.
constexpr std::size_t kLargestSize = PTRDIFF_MAX;
constexpr std::size_t kUnknown = kLargestSize + 1;

bool IsUnknown(std::size_t slen) { return slen > kLargestSize; }

std::string SlenName(std::size_t slen)
{
	if (slen == INT_MAX)
		return "IntMax";
	if (slen == kTopBit)
		return "TopBit";
	if (slen == kAllOnes32)
		return "AllOnes32";
	if (slen == SIZE_MAX)
		return "SizeMax";
	if (slen == kLargestSize)
		return "PtrdiffMax";
	if (slen == kUnknown)
		return "PtrdiffMaxPlus1";
	return std::to_string(slen);
}

// The capacities at the edges of both roads, where size_t has 32 bits and
// where it has 64.
std::vector<std::size_t> EdgeCapacities()
{
	std::vector<std::size_t> edges{0, 1, 16, INT_MAX, kTopBit, kAllOnes32};
	if (SIZE_MAX != kAllOnes32)
		edges.insert(edges.end(), {kLargestSize, kUnknown, SIZE_MAX});
	return edges;
}

TEST(Routines, AreTheProgramsOwn)
{
	EXPECT_THIS_LIBRARYS(__vsprintf_chk);
	EXPECT_THIS_LIBRARYS(__sprintf_chk);
	EXPECT_THIS_LIBRARYS(__vsnprintf_chk);
	EXPECT_THIS_LIBRARYS(__snprintf_chk);
}

// Each call makes exactly one formatter call, vsnprintf for a size and
// vsprintf for an unknown capacity, and hands on buf, slen, fmt and the very
// list received (__sprintf_chk: a list of its own arguments); flags goes
// nowhere.
class HandOver : public testing::TestWithParam<std::tuple<std::size_t, int>> {
protected:
	void SetUp() override { chosen_result = -1; }
	void TearDown() override { chosen_result.reset(); }

	void ExpectHandedOn(std::size_t slen, const char *fmt, char *buf)
	{
		EXPECT_EQ(seen.calls, 1);
		EXPECT_EQ(seen.formatter, IsUnknown(slen) ? Formatter::Vsprintf
		                                          : Formatter::Vsnprintf);
		EXPECT_EQ(seen.buf, buf);
		if (seen.formatter == Formatter::Vsnprintf) {
			EXPECT_EQ(seen.slen, slen);
		}
		EXPECT_EQ(seen.fmt, fmt);
		EXPECT_EQ(seen.first_arg, kSentinel);
	}
};

TEST_P(HandOver, VsprintfChkMakesOneFormatterCallWithItsArguments)
{
	const auto [slen, flags] = GetParam();
	char buf[1];
	const char fmt[] = "%d";
	const Outcome out = AttemptV(buf, flags, slen, fmt, kSentinel);
	EXPECT_FALSE(out.failed);
	ExpectHandedOn(slen, fmt, buf);
	EXPECT_TRUE(SameList(seen.ap, handed));
}

TEST_P(HandOver, SprintfChkMakesOneFormatterCallWithItsArguments)
{
	const auto [slen, flags] = GetParam();
	char buf[1];
	const char fmt[] = "%d";
	const Outcome out = Attempt(
		[&, slen = slen, flags = flags] { return __sprintf_chk(buf, flags, slen, fmt, kSentinel); });
	EXPECT_FALSE(out.failed);
	ExpectHandedOn(slen, fmt, buf);
}

INSTANTIATE_TEST_SUITE_P(
	SprintfFamily, HandOver,
	testing::Combine(testing::ValuesIn(EdgeCapacities()),
	                 testing::ValuesIn(kFlags)),
	[](const auto &info) {
		return "Slen" + SlenName(std::get<0>(info.param)) + "_Flags" +
		       IntName(std::get<1>(info.param));
	});

// What __vsprintf_chk and __sprintf_chk do with each result the formatter
// may give.
struct ResultCase {
	std::size_t slen;
	int result;
	bool fails; // else the result comes back unchanged
};

std::vector<ResultCase> Results()
{
	std::vector<ResultCase> results{
	{16, 0, false},          {16, 15, false},
	{16, 16, true},          {16, 17, true},
	{16, INT_MAX, true},     {16, -1, false},
	{16, INT_MIN, false},    {0, 0, true},
	{0, 1, true},            {0, -1, false},
	{0, INT_MIN, false},     {1, 0, false},
	{1, 1, true},            {INT_MAX, INT_MAX - 1, false},
	{INT_MAX, INT_MAX, true}, {INT_MAX, -1, false},
	// Unknown with a 32-bit size_t, sizes that any int fits with a wider one.
	{kTopBit, 0, false},     {kTopBit, INT_MAX, false},
	{kTopBit, -1, false},    {kTopBit, INT_MIN, false},
	{kAllOnes32, INT_MAX, false}, {kAllOnes32, -1, false},
	{SIZE_MAX, 0, false},         {SIZE_MAX, INT_MIN, false},
	};
	// The edges of the unchecked road where size_t is wider.
	if (SIZE_MAX != kAllOnes32)
		results.insert(results.end(), {{kLargestSize, INT_MAX, false},
		                               {kLargestSize, INT_MIN, false},
		                               {kUnknown, INT_MAX, false},
		                               {kUnknown, -1, false}});
	return results;
}

class Result : public testing::TestWithParam<ResultCase> {
protected:
	void TearDown() override { chosen_result.reset(); }
};

TEST_P(Result, ReturnedUnlessTheOutputAndItsNulDoNotFit)
{
	const ResultCase c = GetParam();
	for (int flags : kFlags) {
		for (bool variadic : {false, true}) {
			SCOPED_TRACE(std::string(variadic ? "__sprintf_chk" : "__vsprintf_chk") +
			             ", flags " + std::to_string(flags));
			chosen_result = c.result;
			char buf[1];
			const Outcome out =
				variadic ? Attempt([&] { return __sprintf_chk(buf, flags, c.slen, "%d", 0); })
				         : AttemptV(buf, flags, c.slen, "%d", 0);
			EXPECT_EQ(out.failed, c.fails);
			EXPECT_EQ(seen.chk_fail_calls, c.fails ? 1 : 0);
			if (!c.fails) {
				EXPECT_EQ(out.rv, c.result);
			} else {
				EXPECT_EQ(seen.routine, variadic ? SSP_SPRINTF_CHK : SSP_VSPRINTF_CHK);
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(SprintfFamily, Result, testing::ValuesIn(Results()),
                         [](const auto &info) {
	                         const ResultCase &c = info.param;
	                         return "Slen" + SlenName(c.slen) + "_Result" +
	                                IntName(c.result);
                         });

// __vsnprintf_chk and __snprintf_chk: a bound above the capacity fails
// before anything is formatted; any other is handed to vsnprintf with buf,
// fmt and the list, and the result, whatever it is, comes back unchanged.
struct BoundCase {
	std::size_t len;
	std::size_t slen;
	bool fails;
};

const BoundCase kBounds[] = {
	{0, 0, false},           {0, 16, false},
	{15, 16, false},         {16, 16, false},
	{17, 16, true},          {1, 0, true},
	{INT_MAX, 16, true},     {SIZE_MAX, 16, true},
	{SIZE_MAX, SIZE_MAX - 1, true},
	{INT_MAX, INT_MAX, false}, {16, SIZE_MAX, false},
	{SIZE_MAX, SIZE_MAX, false}, {kTopBit, kAllOnes32, false},
};

class Bound : public testing::TestWithParam<std::tuple<BoundCase, int>> {
protected:
	void TearDown() override { chosen_result.reset(); }
};

TEST_P(Bound, FailsWhenLenExceedsSlenElseFormatsAtLen)
{
	const auto [c, flags] = GetParam();
	for (int result : {0, 5, 16, 17, INT_MAX, -1, INT_MIN}) {
		for (bool variadic : {false, true}) {
			SCOPED_TRACE(std::string(variadic ? "__snprintf_chk" : "__vsnprintf_chk") +
			             ", result " + std::to_string(result));
			chosen_result = result;
			char buf[1];
			const char fmt[] = "%d";
			const Outcome out =
				variadic ? Attempt([&, c = c, flags = flags] {
					           return __snprintf_chk(buf, c.len, flags, c.slen, fmt, kSentinel);
				           })
				         : AttemptVN(buf, c.len, flags, c.slen, fmt, kSentinel);
			EXPECT_EQ(out.failed, c.fails);
			EXPECT_EQ(seen.chk_fail_calls, c.fails ? 1 : 0);
			if (c.fails) {
				EXPECT_EQ(seen.calls, 0);
				EXPECT_EQ(seen.routine, variadic ? SSP_SNPRINTF_CHK : SSP_VSNPRINTF_CHK);
				continue;
			}
			EXPECT_EQ(out.rv, result);
			EXPECT_EQ(seen.calls, 1);
			EXPECT_EQ(seen.formatter, Formatter::Vsnprintf);
			EXPECT_EQ(seen.buf, buf);
			EXPECT_EQ(seen.slen, c.len);
			EXPECT_EQ(seen.fmt, fmt);
			EXPECT_EQ(seen.first_arg, kSentinel);
			if (!variadic) {
				EXPECT_TRUE(SameList(seen.ap, handed));
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(
	SnprintfFamily, Bound,
	testing::Combine(testing::ValuesIn(kBounds), testing::ValuesIn(kFlags)),
	[](const auto &info) {
		const BoundCase &c = std::get<0>(info.param);
		return "Len" + SlenName(c.len) + "_Slen" + SlenName(c.slen) +
		       "_Flags" + IntName(std::get<1>(info.param));
	});

// Real formatting across the capacity boundary, into buffers that end
// against an inaccessible page: output that fits is whole, output that
// does not leaves slen - 1 characters and a NUL, and no byte is ever
// written beyond slen.
void ExpectBounded(std::size_t slen, std::size_t len)
{
	SCOPED_TRACE("slen " + std::to_string(slen) + " len " +
	             std::to_string(len));
	auto expect = [&](const GuardedBuffer &buf, Outcome out, char c) {
		ASSERT_EQ(out.failed, len >= slen);
		if (!out.failed) {
			EXPECT_EQ(out.rv, static_cast<int>(len));
			EXPECT_EQ(buf.contents().substr(0, len + 1),
			          std::string(len, c) + '\0');
		} else if (slen > 0) {
			EXPECT_EQ(buf.contents(), std::string(slen - 1, c) + '\0');
		} else {
			EXPECT_EQ(buf.contents(), "");
		}
		EXPECT_TRUE(buf.front_untouched());
	};
	const std::string text(len, 'x');
	GuardedBuffer copied(slen), padded(slen);
	expect(copied, AttemptV(copied.data(), 0, slen, "%s", text.c_str()), 'x');
	expect(padded,
	       AttemptV(padded.data(), 0, slen, "%*s", static_cast<int>(len), ""),
	       ' ');
}

TEST(VsprintfChk, NeverWritesPastTheCapacity)
{
	for (std::size_t slen = 0; slen <= 40; ++slen)
		for (std::size_t len = 0; len <= 40; ++len)
			ExpectBounded(slen, len);
	for (std::size_t slen : {255, 256, 1023, 1024, 4095, 4096, 4097, 8192})
		for (std::size_t len : {slen - 2, slen - 1, slen, slen + 1,
		                        3 * slen + 7})
			ExpectBounded(slen, len);
}

// The wide pair at the edges of len and slen: a bound above a known
// capacity ends in __chk_fail with no formatter call; any other call makes
// exactly one vswprintf call with buf, len, fmt and the very list received
// (__swprintf_chk: a list of its own arguments), and returns its result,
// whatever it is, unchanged.
constexpr std::size_t kLargestWide = kLargestSize / sizeof(wchar_t);

Outcome AttemptVW(wchar_t *buf, std::size_t len, std::size_t slen,
                  const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	handed = ap;
	const Outcome out = Attempt(
		[&] { return __vswprintf_chk(buf, len, INT_MIN, slen, fmt, ap); });
	va_end(ap);
	return out;
}

class WideHandOver : public testing::TestWithParam<std::tuple<std::size_t, std::size_t, int>> {
protected:
	void TearDown() override { chosen_result.reset(); }

	void ExpectOutcome(const Outcome &out, wchar_t *buf, const wchar_t *fmt,
	                   ssp_routine routine)
	{
		const auto [len, slen, result] = GetParam();
		if (len > slen && slen <= kLargestWide) {
			EXPECT_TRUE(out.failed);
			EXPECT_EQ(seen.chk_fail_calls, 1);
			EXPECT_EQ(seen.routine, routine);
			EXPECT_EQ(seen.calls, 0);
			return;
		}
		EXPECT_FALSE(out.failed);
		EXPECT_EQ(out.rv, result);
		EXPECT_EQ(seen.calls, 1);
		EXPECT_EQ(seen.formatter, Formatter::Vswprintf);
		EXPECT_EQ(seen.buf, reinterpret_cast<char *>(buf));
		EXPECT_EQ(seen.slen, len);
		EXPECT_EQ(seen.fmt, reinterpret_cast<const char *>(fmt));
		EXPECT_EQ(seen.first_arg, kSentinel);
	}
};

TEST_P(WideHandOver, VswprintfChkChecksThenHandsOn)
{
	const auto [len, slen, result] = GetParam();
	chosen_result = result;
	wchar_t buf[1];
	const wchar_t fmt[] = L"%d";
	const Outcome out = AttemptVW(buf, len, slen, fmt, kSentinel);
	ExpectOutcome(out, buf, fmt, SSP_VSWPRINTF_CHK);
	if (!out.failed) {
		EXPECT_TRUE(SameList(seen.ap, handed));
	}
}

TEST_P(WideHandOver, SwprintfChkChecksThenHandsOn)
{
	const auto [len, slen, result] = GetParam();
	chosen_result = result;
	wchar_t buf[1];
	const wchar_t fmt[] = L"%d";
	const Outcome out = Attempt([&, len = len, slen = slen] {
		return __swprintf_chk(buf, len, -1, slen, fmt, kSentinel);
	});
	ExpectOutcome(out, buf, fmt, SSP_SWPRINTF_CHK);
}

std::vector<std::size_t> WideEdges()
{
	return {0, 1, 16, 17, kLargestWide, kLargestWide + 1,
	        SIZE_MAX / sizeof(wchar_t), SIZE_MAX};
}

std::string WideName(std::size_t n)
{
	if (n == kLargestWide)
		return "Largest";
	if (n == kLargestWide + 1)
		return "LargestPlus1";
	if (n == SIZE_MAX / sizeof(wchar_t))
		return "Unknown";
	if (n == SIZE_MAX)
		return "SizeMax";
	return std::to_string(n);
}

INSTANTIATE_TEST_SUITE_P(
	SwprintfFamily, WideHandOver,
	testing::Combine(testing::ValuesIn(WideEdges()), testing::ValuesIn(WideEdges()),
	                 testing::Values(-1, 0, INT_MAX, INT_MIN)),
	[](const auto &info) {
		return "Len" + WideName(std::get<0>(info.param)) + "_Slen" +
		       WideName(std::get<1>(info.param)) + "_Result" +
		       IntName(std::get<2>(info.param));
	});

} // namespace
