// SPDX-License-Identifier: MIT
// chk_at_test.cpp: the private ends of Clang's variadic overloads,
// __ssp_sprintf_chk_at, __ssp_snprintf_chk_at and __ssp_swprintf_chk_at,
// with the real formatters and the real __chk_fail: each meets its pair's
// contract on the overload's list, and its failure names the variadic
// routine that the program called, at the site the overload gave.

#include <ssp/ssp.h>
#include <ssp/stdio.h>
#include <ssp/wchar.h>

#include "provenance.h"
#include "snprintf_contract.h"
#include "sprintf_contract.h"
#include "swprintf_contract.h"

#include <gtest/gtest.h>

#include <link.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The overload's part: the list built, and a site handed on.
int SprintfAt(char *buf, std::size_t slen, const void *site, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __ssp_sprintf_chk_at(buf, slen, fmt, ap, site);
	va_end(ap);
	return rv;
}

int SnprintfAt(char *buf, std::size_t len, std::size_t slen, const void *site,
               const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __ssp_snprintf_chk_at(buf, len, slen, fmt, ap, site);
	va_end(ap);
	return rv;
}

int SwprintfAt(wchar_t *buf, std::size_t len, std::size_t slen, const void *site,
               const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __ssp_swprintf_chk_at(buf, len, slen, fmt, ap, site);
	va_end(ap);
	return rv;
}

std::string Location(const void *site);

// A site in this program's own code, as an overload's return address would
// be (the line locates only sites in a module's executable segment): within
// Location's instructions, even, so that ARM's Thumb bit does not move it.
const void *const kGiven = reinterpret_cast<const char *>(
	(reinterpret_cast<uintptr_t>(&Location) | 15) + 1);

class SprintfAtContract : public testing::TestWithParam<SprintfParam> {};

TEST_P(SprintfAtContract, ResultAndBuffer)
{
	ExpectSprintfContract(
		[](char *buf, int, std::size_t slen, const char *fmt, const char *arg) {
			return SprintfAt(buf, slen, kGiven, fmt, arg);
		},
		GetParam());
}

class SnprintfAtContract : public testing::TestWithParam<SnprintfParam> {};

TEST_P(SnprintfAtContract, ResultAndBuffer)
{
	ExpectSnprintfContract(
		[](char *buf, std::size_t len, int, std::size_t slen, const char *fmt,
		   const char *arg) { return SnprintfAt(buf, len, slen, kGiven, fmt, arg); },
		GetParam());
}

class SwprintfAtContract : public testing::TestWithParam<SwprintfParam> {};

TEST_P(SwprintfAtContract, ResultAndBuffer)
{
	ExpectSwprintfContract(
		[](wchar_t *buf, std::size_t len, int, std::size_t slen, const wchar_t *fmt) {
			return SwprintfAt(buf, len, slen, kGiven, fmt, L"wide", "narrow", 42,
			                  wint_t{L'c'});
		},
		GetParam());
}

// The ends take no flags: each case once.
#define SSP_INSTANTIATE_AT(suite, cases)                                              \
	INSTANTIATE_TEST_SUITE_P(                                                     \
		ChkAt, suite, testing::Combine(testing::ValuesIn(cases), testing::Values(0)), \
		[](const auto &info) { return std::string(std::get<0>(info.param).name); })
SSP_INSTANTIATE_AT(SprintfAtContract, kSprintfCases);
SSP_INSTANTIATE_AT(SnprintfAtContract, kSnprintfCases);
SSP_INSTANTIATE_AT(SwprintfAtContract, kSwprintfCases);

// "MODULE+0xOFFSET" of an address in this program, as the line gives it:
// the byte before it (within the call), less the image's load bias.
std::string Location(const void *site)
{
	char exe[4096];
	if (realpath("/proc/self/exe", exe) == nullptr)
		return "(no /proc)";
	uintptr_t bias = 0;
	dl_iterate_phdr(
		[](dl_phdr_info *info, size_t, void *data) {
			if (info->dlpi_name[0] != '\0')
				return 0; // the program is the one without a name
			*static_cast<uintptr_t *>(data) = info->dlpi_addr;
			return 1;
		},
		&bias);
	char offset[32];
	std::snprintf(offset, sizeof offset, "+0x%jx",
	              static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(site) - 1 - bias));
	return exe + std::string(offset);
}

// A pattern of the text TEXT alone (a path may hold '.' or '+').
std::string Literally(const std::string &text)
{
	std::string pattern;
	for (char c : text) {
		if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
			pattern += '\\';
		pattern += c;
	}
	return pattern;
}

// Each end's failure names the variadic routine of the program's call, not
// its va_list pair, and the site it was given, not its caller's.
struct NamedCase {
	const char *name;
	const char *routine;
	void (*overflow)();
};

const NamedCase kNamedCases[] = {
	{"Sprintf", "__sprintf_chk",
	 [] {
		 char buf[4];
		 SprintfAt(buf, sizeof buf, kGiven, "%s", "too long");
	 }},
	{"Snprintf", "__snprintf_chk",
	 [] {
		 char buf[4];
		 SnprintfAt(buf, 8, sizeof buf, kGiven, "%s", "too long");
	 }},
	{"Swprintf", "__swprintf_chk",
	 [] {
		 wchar_t buf[4];
		 SwprintfAt(buf, 8, 4, kGiven, L"%s", "too long");
	 }},
};

class NamesTheProgramsCall : public testing::TestWithParam<NamedCase> {};

TEST_P(NamesTheProgramsCall, RoutineAndGivenSite)
{
	const NamedCase &c = GetParam();
	EXPECT_EXIT(c.overflow(), testing::KilledBySignal(SIGABRT),
	            std::string("^ssp: ") + program_invocation_short_name + "\\[[0-9]+\\]: " +
	                    c.routine + " caught a buffer overflow at " +
	                    Literally(Location(kGiven)) +
	                    "( \\(build-id [0-9a-f]+\\))?; aborting\n");
}

INSTANTIATE_TEST_SUITE_P(ChkAt, NamesTheProgramsCall, testing::ValuesIn(kNamedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ChkAt, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__ssp_sprintf_chk_at);
	EXPECT_THIS_LIBRARYS(__ssp_snprintf_chk_at);
	EXPECT_THIS_LIBRARYS(__ssp_swprintf_chk_at);
}

} // namespace
