// SPDX-License-Identifier: MIT
// random_contract_test.cpp: the four checked formatters against the C
// library's vsnprintf, and the two wide ones against its vswprintf, on
// formats drawn at random from the printf grammar, at capacities around each
// output's length, into buffers that end against an inaccessible page.
//
// Each case has a seed of its own, printed when it fails; a failing case
// runs alone with SSP_RANDOM_SEED=<its seed> SSP_RANDOM_CASES=1.
// SSP_RANDOM_CASES sets the number of cases (scripts/random-campaign runs
// long campaigns), SSP_RANDOM_SEED the first case's seed.

#include <ssp/ssp.h>
#include <ssp/stdio.h>
#include <ssp/wchar.h>

#include "capacities.h"
#include "chk_fail_message.h"
#include "format.h"
#include "guarded_buffer.h"
#include "provenance.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Kind {
	None, Int, Long, LongLong, IntMax, Size, Ptrdiff, Double, LongDouble,
	Str, WStr, WInt, Ptr,
};

// One conversion, with the text around it and the values it consumes.
struct Spec {
	std::string fmt;
	Kind kind = Kind::None;
	std::vector<int> stars; // `*` widths and precisions, in order
	long long i = 0;
	long double f = 0;
	const void *p = nullptr;
};

const char *const kStrings[] = {"", "x", "hello", "a somewhat longer string",
                                "tab\there", "0123456789abcdefghijklmnopqrstuvwxyz"};
const wchar_t kEuro[] = {0x20AC, 0}; // no form in the C locale
const wchar_t kMixed[] = {L'a', L'b', 0x20AC, 0};
const wchar_t *const kWides[] = {L"", L"wide", kEuro, kMixed};

template <class T>
T Pick(std::mt19937_64 &r, const std::vector<T> &from)
{
	return from[r() % from.size()];
}

Spec Draw(std::mt19937_64 &r)
{
	Spec s;
	const std::string text[] = {"", "a", "text: ", "[", "%%"};
	s.fmt = text[r() % 5] + "%";
	for (char flag : std::string("-+ #0"))
		if (r() % 4 == 0)
			s.fmt += flag;
	switch (r() % 3) {
	case 1: s.fmt += std::to_string(r() % 41); break;
	case 2: s.fmt += '*'; s.stars.push_back(int(r() % 81) - 30); break;
	}
	switch (r() % 4) {
	case 1: s.fmt += '.'; break;
	case 2: s.fmt += '.' + std::to_string(r() % 41); break;
	case 3: s.fmt += ".*"; s.stars.push_back(int(r() % 50) - 5); break;
	}
	const long long wide = static_cast<long long>(r());
	switch (r() % 7) {
	case 0: case 1: { // integers, signed and unsigned
		const std::vector<std::pair<const char *, Kind>> lengths = {
			{"", Kind::Int}, {"hh", Kind::Int}, {"h", Kind::Int},
			{"l", Kind::Long}, {"ll", Kind::LongLong}, {"j", Kind::IntMax},
			{"z", Kind::Size}, {"t", Kind::Ptrdiff}};
		const auto [length, kind] = Pick(r, lengths);
		s.fmt += length;
		s.fmt += Pick(r, std::vector<char>{'d', 'i', 'o', 'u', 'x', 'X'});
		s.kind = kind;
		s.i = r() % 3 ? wide >> (r() % 64) : Pick(r, std::vector<long long>{0, -1, LLONG_MIN, LLONG_MAX});
		break;
	}
	case 2: case 3: { // floating point
		const bool is_long = r() % 3 == 0;
		s.fmt += is_long ? "L" : "";
		s.fmt += Pick(r, std::vector<char>{'f', 'F', 'e', 'E', 'g', 'G', 'a', 'A'});
		s.kind = is_long ? Kind::LongDouble : Kind::Double;
		const std::vector<long double> special = {0.0L, -0.0L, 1.0L / 3, 1e300L, -2.5e-300L,
		                                          HUGE_VALL, -HUGE_VALL, NAN, 123456789.125L};
		s.f = r() % 2 ? Pick(r, special) : static_cast<long double>(wide) / (1 + r() % 100000);
		if (!is_long && s.f > 1e308L)
			s.f = 1e308L;
		break;
	}
	case 4: // strings, narrow and wide
		if (r() % 3) {
			s.fmt += 's';
			s.kind = Kind::Str;
			s.p = kStrings[r() % std::size(kStrings)];
		} else {
			s.fmt += "ls";
			s.kind = Kind::WStr;
			s.p = kWides[r() % std::size(kWides)];
		}
		break;
	case 5: // characters, narrow and wide
		if (r() % 3) {
			s.fmt += 'c';
			s.kind = Kind::Int;
			s.i = ' ' + static_cast<int>(r() % 95);
		} else {
			s.fmt += "lc";
			s.kind = Kind::WInt;
			s.i = r() % 2 ? L'w' : 0x20AC;
		}
		break;
	default:
		if (r() % 2) {
			s.fmt += 'p';
			s.kind = Kind::Ptr;
			s.p = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(wide));
		} else {
			s.fmt += '%';
			s.kind = Kind::None;
			s.stars.clear(); // "%*%" consumes nothing where it is accepted
			s.fmt = text[r() % 5] + "%%";
		}
	}
	s.fmt += text[r() % 5];
	return s;
}

// f(stars..., value), with each value of the type its conversion reads.
template <class F, class... Pre>
int WithValue(F f, const Spec &s, Pre... pre)
{
	switch (s.kind) {
	case Kind::None: return f(pre...);
	case Kind::Int: return f(pre..., static_cast<int>(s.i));
	case Kind::Long: return f(pre..., static_cast<long>(s.i));
	case Kind::LongLong: return f(pre..., s.i);
	case Kind::IntMax: return f(pre..., static_cast<std::intmax_t>(s.i));
	case Kind::Size: return f(pre..., static_cast<std::size_t>(s.i));
	case Kind::Ptrdiff: return f(pre..., static_cast<std::ptrdiff_t>(s.i));
	case Kind::Double: return f(pre..., static_cast<double>(s.f));
	case Kind::LongDouble: return f(pre..., s.f);
	case Kind::Str: return f(pre..., static_cast<const char *>(s.p));
	case Kind::WStr: return f(pre..., static_cast<const wchar_t *>(s.p));
	case Kind::WInt: return f(pre..., static_cast<std::wint_t>(s.i));
	case Kind::Ptr: return f(pre..., s.p);
	}
	return f(pre...);
}

template <class F>
int Apply(F f, const Spec &s)
{
	switch (s.stars.size()) {
	case 0: return WithValue(f, s);
	case 1: return WithValue(f, s, s.stars[0]);
	default: return WithValue(f, s, s.stars[0], s.stars[1]);
	}
}

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

enum class Entry { Sprintf, Vsprintf, Snprintf, Vsnprintf };
const char *const kEntryNames[] = {"__sprintf_chk", "__vsprintf_chk",
                                   "__snprintf_chk", "__vsnprintf_chk"};

int Call(Entry e, char *buf, std::size_t len, int flags, std::size_t slen,
         const Spec &s)
{
	const char *fmt = s.fmt.c_str();
	return Apply([&](auto... args) {
		switch (e) {
		case Entry::Sprintf: return __sprintf_chk(buf, flags, slen, fmt, args...);
		case Entry::Vsprintf: return Format(buf, flags, slen, fmt, args...);
		case Entry::Snprintf: return __snprintf_chk(buf, len, flags, slen, fmt, args...);
		default: return FormatN(buf, len, flags, slen, fmt, args...);
		}
	}, s);
}

int WideV(bool checked, wchar_t *buf, std::size_t len, int flags, std::size_t slen,
          const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = checked ? __vswprintf_chk(buf, len, flags, slen, fmt, ap)
	                       : std::vswprintf(buf, len, fmt, ap);
	va_end(ap);
	return rv;
}

unsigned long long Setting(const char *name, unsigned long long fallback)
{
	const char *value = std::getenv(name);
	return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// One case: the entry, the capacity and bound, and what must come of them.
void RunCase(unsigned long long seed)
{
	std::mt19937_64 r(seed);
	const Spec s = Draw(r);
	const Entry entry = static_cast<Entry>(r() % 4);
	const bool bounded = entry == Entry::Snprintf || entry == Entry::Vsnprintf;

	std::vector<char> scratch(1 << 16);
	const int n = Apply([&](auto... args) {
		return std::snprintf(scratch.data(), scratch.size(), s.fmt.c_str(), args...);
	}, s);
	ASSERT_LT(n, static_cast<int>(scratch.size()));
	// A conversion that fails may have written some output first: room
	// enough for it.
	const std::size_t length = n < 0 ? 200 : static_cast<std::size_t>(n);

	// Capacities around the output's length and at the edges.
	const std::vector<std::size_t> around = {0, 1, length - 1, length, length + 1,
	                                         length + 2, static_cast<std::size_t>(r() % (2 * length + 8))};
	std::size_t slen = around[r() % around.size()];
	if (r() % 8 == 0)
		slen = Pick(r, std::vector<std::size_t>{SIZE_MAX, kAllOnes32, INT_MAX});
	const bool unknown = slen > static_cast<std::size_t>(PTRDIFF_MAX);
	std::size_t len = 0;
	if (bounded) {
		const std::vector<std::size_t> lens = {0, 1, length, length + 1, slen - 1, slen, slen + 1};
		len = lens[r() % lens.size()];
		if (len > length + 64 && len <= slen)
			len = length + 1; // no room for more; vsnprintf stops at the output
	}
	const int flags = static_cast<int>(r());

	// What must happen.
	bool fails;
	if (bounded)
		fails = len > slen;
	else
		fails = n >= 0 && !unknown && length >= slen;
	const std::size_t written = bounded ? len : (unknown ? SIZE_MAX : slen);
	std::string expected;
	if (n >= 0 && !(bounded && fails) && written > 0)
		expected = std::string(scratch.data(), std::min(length, written - 1)) + '\0';

	SCOPED_TRACE(testing::Message()
	             << "seed " << seed << ": " << kEntryNames[static_cast<int>(entry)]
	             << " fmt \"" << s.fmt << "\" len " << len << " slen " << slen
	             << " output " << n);

	// The buffer holds slen bytes, or, where slen is no real size or a large
	// one, just what may be written.
	const std::size_t capacity = slen <= length + 64 ? slen
	                             : bounded           ? std::min(len, length + 1)
	                                                 : length + 1;
	GuardedBuffer buf(capacity);
	// In a child process either way, so that an unexpected __chk_fail ends
	// only the child, and the seed above is printed.
	if (fails) {
		EXPECT_EXIT(Call(entry, buf.data(), len, flags, slen, s),
		            testing::KilledBySignal(SIGABRT), kChkFailMessage);
	} else {
		EXPECT_EXIT(_exit(Call(entry, buf.data(), len, flags, slen, s) == n ? 0 : 1),
		            testing::ExitedWithCode(0), "^$")
			<< "exit code 1: a result other than " << n;
	}
	if (n >= 0) {
		EXPECT_EQ(buf.contents(),
		          expected + std::string(capacity - expected.size(), GuardedBuffer::kFill));
	}
	EXPECT_TRUE(buf.front_untouched());
}

// The wide pair, or (checked false) the C library's vswprintf.
int CallWide(int entry, wchar_t *buf, std::size_t len, int flags, std::size_t slen,
             const std::wstring &fmt, const Spec &s)
{
	return Apply([&](auto... args) {
		switch (entry) {
		case 0: return __swprintf_chk(buf, len, flags, slen, fmt.c_str(), args...);
		case 1: return WideV(true, buf, len, flags, slen, fmt.c_str(), args...);
		default: return WideV(false, buf, len, flags, slen, fmt.c_str(), args...);
		}
	}, s);
}

// One case of the wide pair: the format widened, its conversion taken by
// position a third of the time where it has no `*`, and the bound and
// capacity (in wide characters) around the output's length and at the
// edges.  Where the bound fits, result and every byte must be those of the
// C library's vswprintf with the same bound into a buffer of the same size.
void RunWideCase(unsigned long long seed)
{
	std::mt19937_64 r(seed);
	const Spec s = Draw(r);
	std::wstring fmt(s.fmt.begin(), s.fmt.end());
	if (s.kind != Kind::None && s.stars.empty() && r() % 3 == 0) {
		std::size_t at = 0;
		while (fmt.compare(at, 2, L"%%") == 0)
			at += 2;
		fmt.insert(fmt.find(L'%', at) + 1, L"1$");
	}
	const int entry = static_cast<int>(r() % 2);

	std::vector<wchar_t> scratch(1 << 12);
	const int n = CallWide(2, scratch.data(), scratch.size(), 0, 0, fmt, s);
	const std::size_t length = n < 0 ? 200 : static_cast<std::size_t>(n);
	const std::size_t largest = std::size_t{PTRDIFF_MAX} / sizeof(wchar_t);
	const std::vector<std::size_t> around = {0, 1, length - 1, length, length + 1,
	                                         length + 2, static_cast<std::size_t>(r() % (2 * length + 8))};
	std::size_t slen = around[r() % around.size()];
	if (r() % 8 == 0)
		slen = Pick(r, std::vector<std::size_t>{SIZE_MAX / sizeof(wchar_t), largest + 1, SIZE_MAX, largest});
	const std::vector<std::size_t> lens = {0, 1, length, length + 1, slen - 1, slen, slen + 1};
	const std::size_t len = lens[r() % lens.size()];
	const int flags = static_cast<int>(r());
	const bool fails = len > slen && slen <= largest;

	SCOPED_TRACE(testing::Message()
	             << "seed " << seed << ": " << (entry ? "__vswprintf_chk" : "__swprintf_chk")
	             << " fmt \"" << s.fmt << "\" (" << (fmt.find(L"1$") != fmt.npos ? "by position" : "in order")
	             << ") len " << len << " slen " << slen << " output " << n);

	// slen wide characters, or, where slen is no real size or a large one,
	// just what may be written.
	const std::size_t room = std::min({slen, len, length + 1}) * sizeof(wchar_t);
	GuardedBuffer buf(room), ref(room);
	auto *wbuf = reinterpret_cast<wchar_t *>(buf.data());
	if (fails) {
		EXPECT_EXIT(CallWide(entry, wbuf, len, flags, slen, fmt, s),
		            testing::KilledBySignal(SIGABRT), kChkFailMessage);
	} else {
		const int want = CallWide(2, reinterpret_cast<wchar_t *>(ref.data()), len, 0, 0, fmt, s);
		EXPECT_EXIT(_exit(CallWide(entry, wbuf, len, flags, slen, fmt, s) == want ? 0 : 1),
		            testing::ExitedWithCode(0), "^$")
			<< "exit code 1: a result other than " << want;
	}
	EXPECT_EQ(buf.contents(), ref.contents());
	EXPECT_TRUE(buf.front_untouched());
}

TEST(RandomContract, FourFormattersAgreeWithVsnprintf)
{
	EXPECT_THIS_LIBRARYS(__sprintf_chk);
	EXPECT_THIS_LIBRARYS(__snprintf_chk);
	const unsigned long long first = Setting("SSP_RANDOM_SEED", 20261222);
	const unsigned long long cases = Setting("SSP_RANDOM_CASES", 1500);
	std::printf("seeds %llu to %llu\n", first, first + cases - 1);
	for (unsigned long long seed = first; seed < first + cases; ++seed) {
		RunCase(seed);
		if (HasFailure())
			break; // the first failing seed, printed above
	}
}

TEST(RandomContract, WideFormattersAgreeWithVswprintf)
{
	EXPECT_THIS_LIBRARYS(__swprintf_chk);
	EXPECT_THIS_LIBRARYS(__vswprintf_chk);
	const unsigned long long first = Setting("SSP_RANDOM_SEED", 20261222);
	const unsigned long long cases = Setting("SSP_RANDOM_CASES", 1500);
	std::printf("seeds %llu to %llu\n", first, first + cases - 1);
	for (unsigned long long seed = first; seed < first + cases; ++seed) {
		RunWideCase(seed);
		if (HasFailure())
			break; // the first failing seed, printed above
	}
}

} // namespace
