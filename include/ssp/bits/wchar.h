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

int __swprintf_chk(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
                   int __flags, __ssp_wsize_t __slen,
                   const __ssp_wchar_t *__ssp_wrestrict __fmt, ...)
	__ssp_noexcept;
int __vswprintf_chk(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
                    int __flags, __ssp_wsize_t __slen,
                    const __ssp_wchar_t *__ssp_wrestrict __fmt,
                    __ssp_wva_list __ap)
	__ssp_noexcept;

#ifdef __cplusplus
}
#endif

/* The rule of <ssp/bits/stdio.h>: under GCC nothing where the C library
 * fortifies <wchar.h> itself, Clang's overloads always; and only where the
 * C library declares the two, which glibc does for C95 and UNIX 98 (not for
 * a strict C89 file). */
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0 && defined(__OPTIMIZE__) && \
	(defined(__GNUC__) || defined(__clang__)) && \
	(defined(__clang__) || \
	 !(defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL > 0)) && \
	(!defined(__GLIBC__) || defined(__USE_ISOC95) || defined(__USE_UNIX98))
#define __ssp_routes_wchar 1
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

#if defined(__clang__)
/* Overloads that carry the caller's view of the size (pass_object_size),
 * preferred to the C library's declarations where the function is called by
 * name; a bound that the compiler sees to exceed the destination is
 * diagnosed at compile time. */
#ifdef __ssp_wdynamic
#define __ssp_wsized __attribute__((__pass_dynamic_object_size__(1)))
#else
#define __ssp_wsized __attribute__((__pass_object_size__(_FORTIFY_SOURCE > 1)))
#endif
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgcc-compat"
#define __ssp_wbound_fits(buf, len) __attribute__((__diagnose_if__( \
	__builtin_object_size(buf, 0) != (__ssp_wsize_t)-1 && \
	__builtin_object_size(buf, 0) / sizeof(__ssp_wchar_t) < (len), \
	"size argument is too large; destination buffer is smaller", "warning")))

#ifndef vswprintf
static __inline __attribute__((__overloadable__)) int
vswprintf(__ssp_wchar_t *__ssp_wrestrict const __buf __ssp_wsized,
          __ssp_wsize_t __len, const __ssp_wchar_t *__ssp_wrestrict __fmt,
          __ssp_wva_list __ap)
	__ssp_wbound_fits(__buf, __len)
{
	return __vswprintf_chk(__buf, __len, 0, __ssp_wbos(__buf), __fmt, __ap);
}
#endif

#ifndef swprintf
static __inline __attribute__((__overloadable__)) int
swprintf(__ssp_wchar_t *__ssp_wrestrict const __buf __ssp_wsized,
         __ssp_wsize_t __len, const __ssp_wchar_t *__ssp_wrestrict __fmt, ...)
	__ssp_wbound_fits(__buf, __len)
{
	__ssp_wva_list __ap;
	int __rv;
	__builtin_va_start(__ap, __fmt);
	__rv = __vswprintf_chk(__buf, __len, 0, __ssp_wbos(__buf), __fmt, __ap);
	__builtin_va_end(__ap);
	return __rv;
}
#endif
#pragma clang diagnostic pop
#else
/* GCC: definitions of the functions themselves, always inlined and never
 * emitted, so that the size is taken where the call is. */
#ifndef vswprintf
extern __inline __attribute__((__always_inline__, __gnu_inline__, __artificial__)) int
vswprintf(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
          const __ssp_wchar_t *__ssp_wrestrict __fmt, __ssp_wva_list __ap)
{
	return __vswprintf_chk(__buf, __len, 0, __ssp_wbos(__buf), __fmt, __ap);
}
#endif

#ifndef swprintf
extern __inline __attribute__((__always_inline__, __gnu_inline__, __artificial__)) int
swprintf(__ssp_wchar_t *__ssp_wrestrict __buf, __ssp_wsize_t __len,
         const __ssp_wchar_t *__ssp_wrestrict __fmt, ...)
{
	return __swprintf_chk(__buf, __len, 0, __ssp_wbos(__buf), __fmt,
	                      __builtin_va_arg_pack());
}
#endif
#endif
#endif /* __ssp_routes_wchar */

#endif /* __ssp_bits_wchar_h */
