/* SPDX-License-Identifier: MIT */
/*
 * <ssp/bits/wchar.h>: the checked wide formatters' declarations and, when a
 * file is compiled with optimisation and _FORTIFY_SOURCE of 1 or more, the
 * routing of swprintf and vswprintf to them.  Included by <ssp/wchar.h> and
 * by the fortifying <wchar.h> of ssp/fortify/, after the C library's
 * <wchar.h> when fortifying; not to be included otherwise.
 *
 * Like <ssp/bits/stdio.h>, it names nothing but reserved identifiers and
 * uses the compiler's own types (__SIZE_TYPE__, __WCHAR_TYPE__,
 * __builtin_va_list), and it is C89 and C++98 clean.  Sizes are counted in
 * wide characters: the object's size in bytes over sizeof(wchar_t).
 */
#ifndef __ssp_bits_wchar_h
#define __ssp_bits_wchar_h

#include "cdefs.h"

/* No warning of its own, beyond the C library's, as in <ssp/bits/stdio.h>. */
#ifdef __clang__
_Pragma("clang diagnostic push")
_Pragma("clang diagnostic ignored \"-Wc++98-compat\"")
_Pragma("clang diagnostic ignored \"-Wgcc-compat\"")
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define __ssp_wrestrict __restrict
#define __ssp_wsize_t __SIZE_TYPE__
#define __ssp_wva_list __builtin_va_list
#ifdef __cplusplus
#define __ssp_wchar_t wchar_t
#else
#define __ssp_wchar_t __WCHAR_TYPE__
#endif
#else
#include <stdarg.h>
#include <stddef.h>
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define __ssp_wrestrict restrict
#else
#define __ssp_wrestrict
#endif
#define __ssp_wsize_t size_t
#define __ssp_wva_list va_list
#define __ssp_wchar_t wchar_t
#endif

/* The C library may have declared them too (glibc does, when it fortifies):
 * the same declarations again are no news to GCC's -Wredundant-decls. */
#if defined(__GNUC__) && !defined(__clang__)
_Pragma("GCC diagnostic push")
_Pragma("GCC diagnostic ignored \"-Wredundant-decls\"")
#endif
int __swprintf_chk(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
                   int __flags, __ssp_wsize_t __slen,
                   const __ssp_wchar_t *__ssp_wrestrict __fmt, ...)
	__ssp_noexcept;
int __vswprintf_chk(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
                    int __flags, __ssp_wsize_t __slen,
                    const __ssp_wchar_t *__ssp_wrestrict __fmt,
                    __ssp_wva_list __ap)
	__ssp_noexcept;
/* Private, not for programs, which call the routines above: the end of
 * Clang's out-of-line swprintf overload below, which hands on its list and
 * the program's call site (its own return address), so that a failure
 * names __swprintf_chk there. */
int __ssp_swprintf_chk_at(__ssp_wchar_t *__ssp_wrestrict __buf,
                          __ssp_wsize_t __len, __ssp_wsize_t __slen,
                          const __ssp_wchar_t *__ssp_wrestrict __fmt,
                          __ssp_wva_list __ap, const void *__site)
	__ssp_noexcept;
#if defined(__GNUC__) && !defined(__clang__)
_Pragma("GCC diagnostic pop")
#endif

#ifdef __cplusplus
}
#endif

/* The rule of <ssp/bits/stdio.h>: definitions where the C library fortifies
 * <wchar.h> not itself, Clang's overloads always; and only where the C
 * library declares the two, which glibc does for C95 and UNIX 98 (not for a
 * strict C89 file).  _FORTIFY_SOURCE + 0: an empty definition is taken as
 * 0, as musl ignores it. */
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE + 0 > 0 && defined(__OPTIMIZE__) && \
	(defined(__GNUC__) || defined(__clang__)) && \
	(!defined(__GLIBC__) || defined(__USE_ISOC95) || defined(__USE_UNIX98))
#if !(defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL > 0)
#define __ssp_defines_wchar 1
#endif
#if defined(__clang__)
#define __ssp_overloads_wchar 1
#endif
#if defined(__ssp_defines_wchar) || defined(__ssp_overloads_wchar)
#define __ssp_routes_wchar 1
#endif
#endif

#ifdef __ssp_routes_wchar
/* The compiler's view of the size of a destination in bytes, as for the
 * narrow formatters; (size_t)-1, none, becomes (size_t)-1 / sizeof(wchar_t),
 * which the routines take as "unknown". */
#if defined(__has_builtin)
#if _FORTIFY_SOURCE > 2 && __has_builtin(__builtin_dynamic_object_size)
#define __ssp_wdynamic 1
#endif
#endif
#ifdef __ssp_wdynamic
#define __ssp_wbos(p) (__builtin_dynamic_object_size(p, 1) / sizeof(__ssp_wchar_t))
#else
#define __ssp_wbos(p) \
	(__builtin_object_size(p, _FORTIFY_SOURCE > 1) / sizeof(__ssp_wchar_t))
#endif

#ifdef __ssp_defines_wchar
/* Definitions of the C library's functions themselves, always inlined and
 * never emitted, so that the size is taken where the call is.  (Under Clang
 * vswprintf's serves the calls that the overloads below do not take.) */
#ifndef vswprintf
extern __inline __attribute__((__always_inline__, __gnu_inline__, __artificial__)) int
vswprintf(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
          const __ssp_wchar_t *__ssp_wrestrict __fmt, __ssp_wva_list __ap)
{
	return __vswprintf_chk(__buf, __len, 0, __ssp_wbos(__buf), __fmt, __ap);
}
#endif

/* GCC forwards the variadic arguments as they are (and checks no wide
 * format, so that -Wformat-nonliteral has nothing to say here). */
#if !defined(__clang__) && !defined(swprintf)
extern __inline __attribute__((__always_inline__, __gnu_inline__, __artificial__)) int
swprintf(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
         const __ssp_wchar_t *__ssp_wrestrict __fmt, ...)
{
	return __swprintf_chk(__buf, __len, 0, __ssp_wbos(__buf), __fmt,
	                      __builtin_va_arg_pack());
}
#endif
#endif /* __ssp_defines_wchar */

#ifdef __ssp_overloads_wchar
/* Overloads that carry the caller's view of the size (pass_object_size),
 * preferred to the C library's declarations where the function is called by
 * name, as in <ssp/bits/stdio.h>: vswprintf always inlined and never
 * emitted, swprintf emitted, weak and hidden, where it is called, since
 * Clang inlines no variadic function (its own return address, the
 * program's call, goes with its list to the library's private end,
 * __ssp_swprintf_chk_at, so that a failure names __swprintf_chk there);
 * neither static, which an inline function of external linkage may not
 * call in C.  Clang diagnoses no bound of either that exceeds the
 * destination, and the overloads diagnose none either: such a call ends in
 * __chk_fail at run time. */
#ifdef __ssp_wdynamic
#define __ssp_wsized __attribute__((__pass_dynamic_object_size__(1)))
#else
#define __ssp_wsized __attribute__((__pass_object_size__(_FORTIFY_SOURCE > 1)))
#endif
#define __ssp_woverload extern __inline __attribute__(( \
	__overloadable__, __always_inline__, __gnu_inline__))
#define __ssp_woverload_variadic __ssp_variadic_inline __attribute__(( \
	__overloadable__, __weak__, __visibility__("hidden")))

#ifndef vswprintf
__ssp_woverload int
vswprintf(__ssp_wchar_t *__ssp_wrestrict const __buf __ssp_wsized,
          __ssp_wsize_t __len, const __ssp_wchar_t *__ssp_wrestrict __fmt,
          __ssp_wva_list __ap)
	__ssp_as_libc(vswprintf(__buf, __len, L"%ls", __ap))
{
	return __vswprintf_chk(__buf, __len, 0, __ssp_wbos(__buf), __fmt, __ap);
}
#endif

#ifndef swprintf
__ssp_woverload_variadic int
swprintf(__ssp_wchar_t *__ssp_wrestrict const __buf __ssp_wsized,
         __ssp_wsize_t __len, const __ssp_wchar_t *__ssp_wrestrict __fmt, ...)
	__ssp_as_libc(swprintf(__buf, __len, L"%ls", __fmt));
__ssp_woverload_variadic int
swprintf(__ssp_wchar_t *__ssp_wrestrict const __buf __ssp_wsized,
         __ssp_wsize_t __len, const __ssp_wchar_t *__ssp_wrestrict __fmt, ...)
	__ssp_as_libc(swprintf(__buf, __len, L"%ls", __fmt))
{
	__ssp_wva_list __ap;
	int __rv;
	__builtin_va_start(__ap, __fmt);
	__rv = __ssp_swprintf_chk_at(__buf, __len, __ssp_wbos(__buf), __fmt, __ap,
	                             __builtin_return_address(0));
	__builtin_va_end(__ap);
	return __rv;
}
#endif

#ifndef __cplusplus
/* C takes an old-style redeclaration (int vswprintf();) for one of the most
 * recent declaration of its name, which must be the C library's: it is
 * repeated here. */
#ifndef vswprintf
int vswprintf(__WCHAR_TYPE__ *__ssp_wrestrict, __ssp_wsize_t,
              const __WCHAR_TYPE__ *__ssp_wrestrict, __ssp_wva_list);
#endif
#endif
#endif /* __ssp_overloads_wchar */
#endif /* __ssp_routes_wchar */

#ifdef __clang__
_Pragma("clang diagnostic pop")
#endif

#endif /* __ssp_bits_wchar_h */
