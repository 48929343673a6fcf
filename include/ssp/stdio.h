/*
 * <ssp/stdio.h>: checked forms of the <stdio.h> formatters.
 *
 * Each formats as its standard counterpart does into buf, a buffer of slen
 * bytes, and calls __chk_fail, which never returns, instead of writing past
 * it; flags is accepted and ignored.
 *
 *  - __vsprintf_chk and __sprintf_chk: when the output and its terminating
 *    NUL do not fit into slen bytes.  A capacity with its top bit set, such
 *    as (size_t)-1, is taken as "size unknown": the output is then formatted
 *    unchecked.
 *  - __vsnprintf_chk and __snprintf_chk: when the bound len is greater than
 *    slen.  Output cut at len is snprintf's own result, not a failure.
 *
 * Compiled with optimisation and _FORTIFY_SOURCE of 1 or more, a program that
 * includes this header has each vsprintf(buf, fmt, ap) made as a call of
 * __vsprintf_chk with the size of buf that the compiler can see.
 */
#ifndef SSP_STDIO_H
#define SSP_STDIO_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
#define __ssp_noexcept noexcept
#define __ssp_restrict __restrict
extern "C" {
#else
#define __ssp_noexcept
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define __ssp_restrict restrict
#else
#define __ssp_restrict
#endif
#endif

#if defined(__GNUC__) || defined(__clang__)
#define __ssp_printf(fmt, args) __attribute__((__format__(__printf__, fmt, args)))
#else
#define __ssp_printf(fmt, args)
#endif

int __sprintf_chk(char *__ssp_restrict buf, int flags, size_t slen,
                  const char *__ssp_restrict fmt, ...)
	__ssp_noexcept __ssp_printf(4, 5);
int __vsprintf_chk(char *__ssp_restrict buf, int flags, size_t slen,
                   const char *__ssp_restrict fmt, va_list ap)
	__ssp_noexcept __ssp_printf(4, 0);
int __snprintf_chk(char *__ssp_restrict buf, size_t len, int flags,
                   size_t slen, const char *__ssp_restrict fmt, ...)
	__ssp_noexcept __ssp_printf(5, 6);
int __vsnprintf_chk(char *__ssp_restrict buf, size_t len, int flags,
                    size_t slen, const char *__ssp_restrict fmt, va_list ap)
	__ssp_noexcept __ssp_printf(5, 0);

#ifdef __cplusplus
}
#endif

#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0 && defined(__OPTIMIZE__)
/* The C library's own declarations come first, so that the macro below
 * never rewrites them. */
#include <stdio.h>

/* The compiler's view of the size of p, or (size_t)-1 where it has none:
 * at level 1 the whole object, from level 2 the closest one (a member of a
 * structure, say), at level 3 also sizes known only at run time. */
#if defined(__has_builtin)
#if _FORTIFY_SOURCE > 2 && __has_builtin(__builtin_dynamic_object_size)
#define __ssp_bos(p) __builtin_dynamic_object_size(p, 1)
#endif
#endif
#ifndef __ssp_bos
#define __ssp_bos(p) __builtin_object_size(p, _FORTIFY_SOURCE > 1)
#endif

#ifdef __cplusplus
/* std::vsprintf(...) becomes std::__vsprintf_chk(...). */
namespace std {
using ::__vsprintf_chk;
}
#endif

#undef vsprintf
#define vsprintf(buf, fmt, ap) __vsprintf_chk(buf, 0, __ssp_bos(buf), fmt, ap)
#endif

#endif /* SSP_STDIO_H */
