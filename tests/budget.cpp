// SPDX-License-Identifier: MIT
// budget.cpp: one call of a checked formatter on one road, whose
// instructions budget.sh counts (under callgrind natively, under qemu for
// other targets):
//
//   budget ROUTINE ROAD     ROUTINE: sprintf, vsprintf, snprintf, vsnprintf,
//                                    swprintf, vswprintf, and sprintf_at,
//                                    snprintf_at, swprintf_at (the
//                                    overloads' ends, __ssp_*_chk_at)
//                           ROAD: fits, unchecked, negative, fails
//   budget --where ROUTINE  prints the address and size of the routine
//                           in libssp.so, as loaded into this program
//   budget --growth LENGTH  one __vsprintf_chk call with LENGTH characters
//                           of output, which fit (scripts/bench compares its
//                           cost with that of the vsnprintf it calls)
//
// fits formats "%d" into a roomy buffer, unchecked does the same with an
// unknown capacity (the sprintf family's second road), negative converts a
// wide character that the C locale cannot, and fails ends in __chk_fail.
// For the wide pair, fits formats "%d" with a bound that holds it, unchecked
// gives a bound of SIZE_MAX with an unknown capacity (the second test),
// negative a bound that the output does not fit (vswprintf's -1), and fails
// a bound one above the capacity.
// Exits 3 when the routine called is not libssp.so's.

#include <ssp/stdio.h>
#include <ssp/wchar.h>

#include "provenance.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

int Vsprintf(char *buf, std::size_t slen, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __vsprintf_chk(buf, 0, slen, fmt, ap);
	va_end(ap);
	return rv;
}

int Vsnprintf(char *buf, std::size_t len, std::size_t slen, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __vsnprintf_chk(buf, len, 0, slen, fmt, ap);
	va_end(ap);
	return rv;
}

int Vswprintf(wchar_t *buf, std::size_t len, std::size_t slen, const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __vswprintf_chk(buf, len, 0, slen, fmt, ap);
	va_end(ap);
	return rv;
}

// The overloads' ends, called as the overloads do: with their list and the
// call site (here, any address: the failure's line is not counted).
int SprintfAt(char *buf, std::size_t slen, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __ssp_sprintf_chk_at(buf, slen, fmt, ap, __builtin_return_address(0));
	va_end(ap);
	return rv;
}

int SnprintfAt(char *buf, std::size_t len, std::size_t slen, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __ssp_snprintf_chk_at(buf, len, slen, fmt, ap, __builtin_return_address(0));
	va_end(ap);
	return rv;
}

int SwprintfAt(wchar_t *buf, std::size_t len, std::size_t slen, const wchar_t *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = __ssp_swprintf_chk_at(buf, len, slen, fmt, ap, __builtin_return_address(0));
	va_end(ap);
	return rv;
}

// One call of the wide pair (or swprintf's end) on its road.
int Wide(const std::string &routine, const std::string &road)
{
	wchar_t buf[64];
	const std::size_t slen = road == "unchecked" ? SIZE_MAX / sizeof(wchar_t)
	                         : road == "fails"   ? 4
	                                             : std::size(buf);
	const std::size_t len = road == "unchecked" ? SIZE_MAX
	                        : road == "fails"   ? 5
	                        : road == "negative" ? 4
	                                             : 16;
	const int rv = routine == "swprintf"      ? __swprintf_chk(buf, len, 0, slen, L"%d", 1234567)
	               : routine == "swprintf_at" ? SwprintfAt(buf, len, slen, L"%d", 1234567)
	                                          : Vswprintf(buf, len, slen, L"%d", 1234567);
	return (road == "unchecked" || (road == "negative" ? rv < 0 : rv == 7)) ? 0 : 1;
}

const void *Routine(const std::string &name)
{
	if (name == "sprintf")
		return reinterpret_cast<const void *>(&__sprintf_chk);
	if (name == "vsprintf")
		return reinterpret_cast<const void *>(&__vsprintf_chk);
	if (name == "snprintf")
		return reinterpret_cast<const void *>(&__snprintf_chk);
	if (name == "vsnprintf")
		return reinterpret_cast<const void *>(&__vsnprintf_chk);
	if (name == "swprintf")
		return reinterpret_cast<const void *>(&__swprintf_chk);
	if (name == "vswprintf")
		return reinterpret_cast<const void *>(&__vswprintf_chk);
	if (name == "sprintf_at")
		return reinterpret_cast<const void *>(&__ssp_sprintf_chk_at);
	if (name == "snprintf_at")
		return reinterpret_cast<const void *>(&__ssp_snprintf_chk_at);
	if (name == "swprintf_at")
		return reinterpret_cast<const void *>(&__ssp_swprintf_chk_at);
	return nullptr;
}

// The routine's symbol: __NAME_chk, or __ssp_NAME_chk_at for NAME_at.
std::string Symbol(const std::string &name)
{
	const std::string::size_type at = name.size() - 3;
	if (name.size() > 3 && name.compare(at, 3, "_at") == 0)
		return "__ssp_" + name.substr(0, at) + "_chk_at";
	return "__" + name + "_chk";
}

int Where(const std::string &name)
{
	void *lib = dlopen("libssp.so.1", RTLD_NOW | RTLD_NOLOAD);
	void *at = lib ? dlsym(lib, Symbol(name).c_str()) : nullptr;
	Dl_info info;
	ElfW(Sym) *sym = nullptr;
	if (at == nullptr || !dladdr1(at, &info, reinterpret_cast<void **>(&sym),
	                              RTLD_DL_SYMENT) || sym == nullptr)
		return 2;
	std::printf("0x%jx+%ju\n", static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(at)),
	            static_cast<std::uintmax_t>(sym->st_size));
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 3 && !std::strcmp(argv[1], "--where"))
		return Where(argv[2]);
	if (argc == 3 && !std::strcmp(argv[1], "--growth")) {
		const int length = std::atoi(argv[2]);
		std::string out(static_cast<std::size_t>(length) + 1, '\0');
		return Vsprintf(out.data(), out.size(), "%*s", length, "") == length ? 0 : 1;
	}
	if (argc != 3 || Routine(argv[1]) == nullptr) {
		std::fprintf(stderr, "usage: budget ROUTINE ROAD | budget --where ROUTINE\n");
		return 2;
	}
	if (!IsThisLibrarys(Routine(argv[1])))
		return 3;
	const std::string routine = argv[1], road = argv[2];
	if (routine == "swprintf" || routine == "vswprintf" || routine == "swprintf_at")
		return Wide(routine, road);
	char buf[64];
	const wchar_t bad[] = {0x20AC, 0};
	// The format, its argument and the capacity of each road.
	const bool negative = road == "negative";
	const char *fmt = negative ? "%ls" : "%d";
	const void *arg = negative ? static_cast<const void *>(bad) : nullptr;
	const std::size_t slen = road == "unchecked" ? SIZE_MAX : road == "fails" ? 4 : sizeof buf;
	const std::size_t len = road == "fails" ? 5 : 4;
	const int value = 1234567;
	int rv;
	if (routine == "sprintf")
		rv = negative ? __sprintf_chk(buf, 0, slen, fmt, arg) : __sprintf_chk(buf, 0, slen, fmt, value);
	else if (routine == "vsprintf")
		rv = negative ? Vsprintf(buf, slen, fmt, arg) : Vsprintf(buf, slen, fmt, value);
	else if (routine == "sprintf_at")
		rv = negative ? SprintfAt(buf, slen, fmt, arg) : SprintfAt(buf, slen, fmt, value);
	else if (routine == "snprintf")
		rv = negative ? __snprintf_chk(buf, len, 0, slen, fmt, arg)
		              : __snprintf_chk(buf, len, 0, slen, fmt, value);
	else if (routine == "snprintf_at")
		rv = negative ? SnprintfAt(buf, len, slen, fmt, arg)
		              : SnprintfAt(buf, len, slen, fmt, value);
	else
		rv = negative ? Vsnprintf(buf, len, slen, fmt, arg) : Vsnprintf(buf, len, slen, fmt, value);
	return (negative ? rv < 0 : rv == 7) ? 0 : 1;
}
