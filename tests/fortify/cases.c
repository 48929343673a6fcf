/* SPDX-License-Identifier: MIT */
/*
 * cases: the four formatters and the two wide ones called as ordinary C and
 * C++ programs call them, built with _FORTIFY_SOURCE and <ssp/stdio.h> and
 * <ssp/wchar.h>, or, with VIA_FORTIFY_DIR, with ssp/fortify/ first on the
 * include path and no header of this library's included.
 *
 *     cases --list    each case's name and the size its call is checked
 *                     at in this build, or "none" where no size is known
 *                     and the plain function is called
 *     cases NAME N    runs a case: N characters of output (a bound of
 *                     N + 1 for the snprintf and swprintf families, whose
 *                     sizes count wide characters); prints "ok"
 *
 * A checked call whose output does not fit ends in __chk_fail.
 */
#if defined(__cplusplus) && defined(CSTDIO_FIRST)
#include <cstdio>
#include <cwchar>
#endif
#ifndef VIA_FORTIFY_DIR
#include <ssp/stdio.h>
#include <ssp/wchar.h>
#endif
#if defined(__cplusplus) && !defined(CSTDIO_FIRST)
#include <cstdio>
#include <cwchar>
#endif

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* A program's own redeclaration, after the header (in C++ it would have
 * to repeat the C library's noexcept).  A name that the C library made a
 * macro cannot be redeclared. */
#ifndef __cplusplus
#ifndef vsprintf
int vsprintf(char *, const char *, va_list);
#endif
#ifndef sprintf
int sprintf(char *, const char *, ...);
#endif
#endif

static int width; /* the output's length, from the command line */

/* A formatter of the program's own, under a name of its own. */
static int own_vsprintf(char *buf, const char *fmt, va_list ap)
{
	return vsnprintf(buf, 64, fmt, ap);
}

struct with_member {
	int (*vsprintf)(char *, const char *, va_list);
	char a[16];
	char b[48];
};

#ifdef __cplusplus
namespace mylib {
int vsprintf(char *buf, const char *fmt, va_list ap) { return own_vsprintf(buf, fmt, ap); }
}
struct with_method {
	int vsprintf(char *buf, const char *fmt, va_list ap) { return own_vsprintf(buf, fmt, ap); }
};
#endif

/* Each case formats width characters ("%*s") with its call. */
#define CASE(name, call)                                                   \
	static int name(const char *fmt, ...)                                  \
	{                                                                      \
		va_list ap;                                                        \
		int rv;                                                            \
		va_start(ap, fmt);                                                 \
		rv = call;                                                         \
		va_end(ap);                                                        \
		(void)ap;                                                          \
		return rv;                                                         \
	}

static char buf[16];
static char big[64];
static struct with_member member;

CASE(case_sprintf, sprintf(buf, fmt, width, ""))
CASE(case_vsprintf, vsprintf(buf, fmt, ap))
CASE(case_snprintf, snprintf(buf, width + 1, fmt, width, ""))
CASE(case_vsnprintf, vsnprintf(buf, width + 1, fmt, ap))
CASE(case_member_array, sprintf(member.a, fmt, width, ""))
CASE(case_parenthesised_sprintf, (sprintf)(big, fmt, width, ""))
CASE(case_parenthesised_vsnprintf, (vsnprintf)(big, width + 1, fmt, ap))
CASE(case_member_call, (member.vsprintf = own_vsprintf, member.vsprintf(big, fmt, ap)))

static int case_address(const char *fmt, ...)
{
	int (*volatile f)(char *, const char *, ...) = &sprintf; /* opaque */
	return f(big, fmt, width, "");
}

static int case_postincrement(const char *fmt, ...)
{
	char *p = big;
	int rv = sprintf(p++, fmt, width, "");
	return p == big + 1 ? rv : -100;
}

static int case_heap(const char *fmt, ...)
{
	char *p = (char *)malloc(32);
	int rv;
	if (p == NULL)
		return -100;
	rv = sprintf(p, fmt, width, "");
	free(p);
	return rv;
}

/* The wide ones format width wide characters ("%*ls"); their sizes are
 * the objects' in bytes over sizeof(wchar_t), rounded down. */
static wchar_t wbuf[16];
static wchar_t wbig[64];
static struct { wchar_t a[16]; wchar_t b[48]; } wmember;
static char odd_bytes[67] __attribute__((__aligned__(sizeof(wchar_t))));

static int wide_v(const wchar_t *fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = vswprintf(wbuf, width + 1, fmt, ap);
	va_end(ap);
	return rv;
}

#define WCASE(name, call)                                                  \
	static int name(const char *fmt, ...)                                  \
	{                                                                      \
		(void)fmt;                                                         \
		return call;                                                       \
	}

WCASE(case_swprintf, swprintf(wbuf, width + 1, L"%*ls", width, L""))
WCASE(case_vswprintf, wide_v(L"%*ls", width, L""))
WCASE(case_wide_member_array, swprintf(wmember.a, width + 1, L"%*ls", width, L""))
WCASE(case_odd_bytes, swprintf((wchar_t *)(void *)odd_bytes, width + 1, L"%*ls", width, L""))
WCASE(case_parenthesised_swprintf, (swprintf)(wbig, width + 1, L"%*ls", width, L""))

static int case_wide_heap(const char *fmt, ...)
{
	wchar_t *p = (wchar_t *)malloc(32 * sizeof(wchar_t));
	int rv;
	(void)fmt;
	if (p == NULL)
		return -100;
	rv = swprintf(p, width + 1, L"%*ls", width, L"");
	free(p);
	return rv;
}

static int case_wide_address(const char *fmt, ...)
{
	int (*volatile f)(wchar_t *, size_t, const wchar_t *, ...) = &swprintf; /* opaque */
	(void)fmt;
	return f(wbig, width + 1, L"%*ls", width, L"");
}

#ifdef __cplusplus
WCASE(case_std_swprintf, std::swprintf(wbuf, width + 1, L"%*ls", width, L""))
#endif

#ifndef __cplusplus
/* A block-scope redeclaration hides Clang's overloads: the C library's
 * function is called, by the definition that routes it where there is one. */
static int wide_block_v(const wchar_t *fmt, ...)
{
	int vswprintf();
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = vswprintf(wbuf, (size_t)width + 1, fmt, ap);
	va_end(ap);
	return rv;
}
WCASE(case_block_redeclared_vswprintf, wide_block_v(L"%*ls", width, L""))

static int case_block_pointer(const char *fmt, ...)
{
	int (*vsprintf)(char *, const char *, va_list) = own_vsprintf;
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = vsprintf(big, fmt, ap);
	va_end(ap);
	return rv;
}
#else
CASE(case_std_sprintf, std::sprintf(buf, fmt, width, ""))
CASE(case_std_vsnprintf, std::vsnprintf(buf, width + 1, fmt, ap))
static int case_using_namespace_std(const char *fmt, ...)
{
	using namespace std;
	return snprintf(buf, width + 1, fmt, width, "");
}
CASE(case_qualified_own, mylib::vsprintf(big, fmt, ap))
CASE(case_method, with_method().vsprintf(big, fmt, ap))
#endif

/* The size each call is checked at, where the compiler sees one. */
#if _FORTIFY_SOURCE > 1
#define MEMBER_SIZE "16" /* the member itself */
#else
#define MEMBER_SIZE "64" /* the whole structure */
#endif
#if _FORTIFY_SOURCE > 2
#define HEAP_SIZE "32" /* known at run time only */
#else
#define HEAP_SIZE "none"
#endif
/* Where the C library made a formatter a macro, parentheses call the plain
 * function, and an argument with side effects hides the size. */
#ifdef sprintf
#define SPRINTF_FUNCTION_SIZE "none"
#else
#define SPRINTF_FUNCTION_SIZE "64"
#endif
#ifdef vsnprintf
#define VSNPRINTF_FUNCTION_SIZE "none"
#else
#define VSNPRINTF_FUNCTION_SIZE "64"
#endif
#ifdef swprintf
#define SWPRINTF_FUNCTION_SIZE "none"
#else
#define SWPRINTF_FUNCTION_SIZE "64"
#endif
/* Clang's calls of the C library's own vswprintf: routed by this library's
 * definition where the C library fortifies nothing, and left unchecked by
 * glibc's fortification, as without this library. */
#if defined(__clang__) && defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL > 0
#define VSWPRINTF_FUNCTION_SIZE "none"
#else
#define VSWPRINTF_FUNCTION_SIZE "16"
#endif

static const struct {
	const char *name;
	int (*run)(const char *, ...);
	const char *size;
} cases[] = {
	{"sprintf", case_sprintf, "16"},
	{"vsprintf", case_vsprintf, "16"},
	{"snprintf", case_snprintf, "16"},
	{"vsnprintf", case_vsnprintf, "16"},
	{"member_array", case_member_array, MEMBER_SIZE},
	{"parenthesised_sprintf", case_parenthesised_sprintf, SPRINTF_FUNCTION_SIZE},
	{"parenthesised_vsnprintf", case_parenthesised_vsnprintf, VSNPRINTF_FUNCTION_SIZE},
	{"postincrement", case_postincrement, SPRINTF_FUNCTION_SIZE},
	{"heap", case_heap, HEAP_SIZE},
	{"member_call", case_member_call, "none"},
	{"address", case_address, "none"},
	{"swprintf", case_swprintf, "16"},
	{"vswprintf", case_vswprintf, "16"},
	{"wide_member_array", case_wide_member_array, MEMBER_SIZE},
	{"odd_bytes", case_odd_bytes, "16"},
	{"parenthesised_swprintf", case_parenthesised_swprintf, SWPRINTF_FUNCTION_SIZE},
	{"wide_heap", case_wide_heap, HEAP_SIZE},
	{"wide_address", case_wide_address, "none"},
#ifndef __cplusplus
	{"block_redeclared_vswprintf", case_block_redeclared_vswprintf, VSWPRINTF_FUNCTION_SIZE},
	{"block_pointer", case_block_pointer, "none"},
#else
	{"std_sprintf", case_std_sprintf, "16"},
	{"std_vsnprintf", case_std_vsnprintf, "16"},
	{"std_swprintf", case_std_swprintf, "16"},
	{"using_namespace_std", case_using_namespace_std, "16"},
	{"qualified_own", case_qualified_own, "none"},
	{"method", case_method, "none"},
#endif
};

int main(int argc, char **argv)
{
	size_t i;
	for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
		if (argc == 2 && strcmp(argv[1], "--list") == 0) {
			printf("%s %s\n", cases[i].name, cases[i].size);
		} else if (argc == 3 && strcmp(argv[1], cases[i].name) == 0) {
			width = atoi(argv[2]);
			if (cases[i].run("%*s", width, "") != width)
				return 1;
			puts("ok");
			return 0;
		}
	}
	return argc == 2 ? 0 : 2;
}
