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
 * includes this header has its calls of sprintf, vsprintf, snprintf and
 * vsnprintf made as calls of the checked forms, with the size of the
 * destination that the compiler can see; where it sees none, the plain
 * function is called.  Where the C library fortifies <stdio.h> itself, its
 * definitions do this, and this header adds none under GCC (under Clang it
 * adds overloads, which clash with nothing; see below).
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

#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0 && defined(__OPTIMIZE__) && \
	(defined(__GNUC__) || defined(__clang__))
#include <stdio.h>

/* A C library that fortifies <stdio.h> itself (glibc says so with
 * __USE_FORTIFY_LEVEL) has defined these four already, calling the same
 * checked routines, and a second definition would clash: with GCC this
 * header then adds none.  Clang's definitions below are overloads, which
 * clash with none and are preferred to the C library's; a formatter that the
 * C library has made a macro is left to it. */
#if defined(__clang__) || \
	!(defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL > 0)
#define __ssp_routes_stdio 1
#endif
#endif

#ifdef __ssp_routes_stdio
/* The compiler's view of the size of a destination, or (size_t)-1 where it
 * has none: at level 1 the whole object, from level 2 the closest one (a
 * member of a structure, say), at level 3 also sizes known only at run
 * time. */
#if defined(__has_builtin)
#if _FORTIFY_SOURCE > 2 && __has_builtin(__builtin_dynamic_object_size)
#define __ssp_dynamic 1
#endif
#endif
#ifdef __ssp_dynamic
#define __ssp_bos(p) __builtin_dynamic_object_size(p, 1)
#else
#define __ssp_bos(p) __builtin_object_size(p, _FORTIFY_SOURCE > 1)
#endif

#if defined(__clang__)
/* Clang forwards no variadic arguments (GCC's __builtin_va_arg_pack) and
 * sizes no subobject once a call is inlined.  Each formatter gets an overload
 * whose destination parameter carries the size that the caller's compiler
 * sees (pass_object_size); overload resolution prefers it to the C library's
 * declaration wherever the function is called by name, and the library's own
 * function is still the one whose address is taken. */
#ifdef __ssp_dynamic
#define __ssp_sized __attribute__((__pass_dynamic_object_size__(1)))
#else
#define __ssp_sized __attribute__((__pass_object_size__(_FORTIFY_SOURCE > 1)))
#endif
#define __ssp_fortify(fmt, args) static __inline \
	__attribute__((__overloadable__, __format__(__printf__, fmt, args)))
#else
/* GCC: definitions of the functions themselves, always inlined and never
 * emitted, so that the size is taken where the call is. */
#define __ssp_sized
#define __ssp_fortify(fmt, args) extern __inline \
	__attribute__((__always_inline__, __gnu_inline__, __artificial__))
#endif

#ifndef vsprintf
__ssp_fortify(2, 0) int
vsprintf(char *__ssp_restrict const __buf __ssp_sized,
         const char *__ssp_restrict __fmt, va_list __ap)
{
	return __builtin___vsprintf_chk(__buf, 0, __ssp_bos(__buf), __fmt, __ap);
}
#endif

#ifndef vsnprintf
__ssp_fortify(3, 0) int
vsnprintf(char *__ssp_restrict const __buf __ssp_sized, size_t __len,
          const char *__ssp_restrict __fmt, va_list __ap)
{
	return __builtin___vsnprintf_chk(__buf, __len, 0, __ssp_bos(__buf), __fmt,
	                                 __ap);
}
#endif

#if defined(__clang__)
#ifndef sprintf
__ssp_fortify(2, 3) int
sprintf(char *__ssp_restrict const __buf __ssp_sized,
        const char *__ssp_restrict __fmt, ...)
{
	va_list __ap;
	int __rv;
	va_start(__ap, __fmt);
	__rv = __builtin___vsprintf_chk(__buf, 0, __ssp_bos(__buf), __fmt, __ap);
	va_end(__ap);
	return __rv;
}
#endif

#ifndef snprintf
__ssp_fortify(3, 4) int
snprintf(char *__ssp_restrict const __buf __ssp_sized, size_t __len,
         const char *__ssp_restrict __fmt, ...)
{
	va_list __ap;
	int __rv;
	va_start(__ap, __fmt);
	__rv = __builtin___vsnprintf_chk(__buf, __len, 0, __ssp_bos(__buf), __fmt,
	                                 __ap);
	va_end(__ap);
	return __rv;
}
#endif
#else
#ifndef sprintf
__ssp_fortify(2, 3) int
sprintf(char *__ssp_restrict __buf, const char *__ssp_restrict __fmt, ...)
{
	return __builtin___sprintf_chk(__buf, 0, __ssp_bos(__buf), __fmt,
	                               __builtin_va_arg_pack());
}
#endif

#ifndef snprintf
__ssp_fortify(3, 4) int
snprintf(char *__ssp_restrict __buf, size_t __len,
         const char *__ssp_restrict __fmt, ...)
{
	return __builtin___snprintf_chk(__buf, __len, 0, __ssp_bos(__buf), __fmt,
	                                __builtin_va_arg_pack());
}
#endif
#endif

#ifdef __cplusplus
/* <cstdio>, included before this header, brought in only the C library's
 * declarations; std:: gets these as well. */
namespace std {
using ::sprintf;
using ::snprintf;
using ::vsprintf;
using ::vsnprintf;
}
#endif
#endif /* __ssp_routes_stdio */

#endif /* SSP_STDIO_H */
