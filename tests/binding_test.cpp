// SPDX-License-Identifier: MIT
// binding_test.cpp: the library's routines reach __chk_fail (and the
// variadic ones their va_list forms) by names bound inside the library.  This
// program defines a __chk_fail of its own, which the library's calls must
// not reach, and the C library has one too: an overflow caught by any of the
// routines, linked or loaded with dlopen, ends in the library's __chk_fail.

#include <ssp/ssp.h>
#include <ssp/stdio.h>
#include <ssp/wchar.h>

#include "chk_fail_message.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <string>
#include <tuple>

// The program's own, which returns control to the program: exit status 3.
extern "C" void __chk_fail(void) noexcept
{
	static const char msg[] = "the program's own __chk_fail\n";
	(void)write(STDERR_FILENO, msg, sizeof msg - 1);
	_exit(3);
}

namespace {

struct Routines {
	decltype(&__sprintf_chk) sprintf_chk;
	decltype(&__vsprintf_chk) vsprintf_chk;
	decltype(&__snprintf_chk) snprintf_chk;
	decltype(&__vsnprintf_chk) vsnprintf_chk;
	decltype(&__swprintf_chk) swprintf_chk;
	decltype(&__vswprintf_chk) vswprintf_chk;
};

// As the program's linker bound them.
Routines Linked()
{
	return {&__sprintf_chk,  &__vsprintf_chk,  &__snprintf_chk,
	        &__vsnprintf_chk, &__swprintf_chk, &__vswprintf_chk};
}

// From libssp.so, loaded at run time as a plugin would load it.
Routines Loaded()
{
	void *lib = dlopen(SSP_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
	if (lib == nullptr) {
		ADD_FAILURE() << dlerror();
		return Linked();
	}
	auto get = [lib](auto &fn, const char *name) {
		fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
		EXPECT_NE(fn, nullptr) << name;
	};
	Routines r{};
	get(r.sprintf_chk, "__sprintf_chk");
	get(r.vsprintf_chk, "__vsprintf_chk");
	get(r.snprintf_chk, "__snprintf_chk");
	get(r.vsnprintf_chk, "__vsnprintf_chk");
	get(r.swprintf_chk, "__swprintf_chk");
	get(r.vswprintf_chk, "__vswprintf_chk");
	return r;
}

int CallV(const Routines &r, bool bounded, char *buf, std::size_t slen,
          const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = bounded ? r.vsnprintf_chk(buf, slen + 1, 0, slen, fmt, ap)
	                       : r.vsprintf_chk(buf, 0, slen, fmt, ap);
	va_end(ap);
	return rv;
}

int CallWide(const Routines &r, wchar_t *buf, std::size_t slen, const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = r.vswprintf_chk(buf, slen + 1, 0, slen, fmt, ap);
	va_end(ap);
	return rv;
}

// An overflow that each routine catches.
const struct Overflow {
	const char *name;
	int (*run)(const Routines &r, char *buf, std::size_t slen);
} kOverflows[] = {
	{"SprintfChk",
	 [](const Routines &r, char *b, std::size_t n) {
		 return r.sprintf_chk(b, 0, n, "%s", "too long");
	 }},
	{"VsprintfChk",
	 [](const Routines &r, char *b, std::size_t n) {
		 return CallV(r, false, b, n, "%s", "too long");
	 }},
	{"SnprintfChk",
	 [](const Routines &r, char *b, std::size_t n) {
		 return r.snprintf_chk(b, n + 1, 0, n, "%s", "x");
	 }},
	{"VsnprintfChk",
	 [](const Routines &r, char *b, std::size_t n) {
		 return CallV(r, true, b, n, "%s", "x");
	 }},
	{"SwprintfChk",
	 [](const Routines &r, char *b, std::size_t n) {
		 auto *w = reinterpret_cast<wchar_t *>(b);
		 return r.swprintf_chk(w, n / sizeof *w + 1, 0, n / sizeof *w, L"%s", "x");
	 }},
	{"VswprintfChk",
	 [](const Routines &r, char *b, std::size_t n) {
		 return CallWide(r, reinterpret_cast<wchar_t *>(b), n / sizeof(wchar_t), L"%s", "x");
	 }},
};

const struct Reach {
	const char *name;
	Routines (*routines)();
} kReaches[] = {{"Linked", Linked}, {"Loaded", Loaded}};

class Binding
	: public testing::TestWithParam<std::tuple<Overflow, Reach>> {};

TEST_P(Binding, OverflowEndsInTheLibrarysChkFail)
{
	const auto &[overflow, reach] = GetParam();
	const Routines r = reach.routines();
	alignas(wchar_t) char buf[4];
	EXPECT_EXIT(overflow.run(r, buf, sizeof buf),
	            testing::KilledBySignal(SIGABRT), kChkFailMessage);
}

INSTANTIATE_TEST_SUITE_P(
	Routines, Binding,
	testing::Combine(testing::ValuesIn(kOverflows), testing::ValuesIn(kReaches)),
	[](const auto &info) {
		return std::string(std::get<0>(info.param).name) + "_" +
		       std::get<1>(info.param).name;
	});

} // namespace
