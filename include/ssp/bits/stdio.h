/* SPDX-License-Identifier: MIT */
/*
 * <ssp/bits/stdio.h>: the checked formatters' declarations and, when a file
 * is compiled with optimisation and _FORTIFY_SOURCE of 1 or more, the
 * routing of the four <stdio.h> formatters to them.  Included by
 * <ssp/stdio.h> and by the fortifying <stdio.h> of ssp/fortify/, after the
 * C library's <stdio.h> when fortifying; not to be included otherwise.
 *
 * It names nothing but reserved identifiers and uses the compiler's own
 * types (__SIZE_TYPE__, __builtin_va_list), so that it makes visible no name
 * that the including file has not asked for, and it is C89 and C++98 clean.
 */
#ifndef __ssp_bits_stdio_h
#define __ssp_bits_stdio_h

#include "cdefs.h"

/* No warning of its own, beyond the C library's: noexcept, say, is no news to
 * Clang's -Wc++98-compat, nor its GCC-compatible attributes to -Wgcc-compat. */
#ifdef __clang__
_Pragma("clang diagnostic push")
_Pragma("clang diagnostic ignored \"-Wc++98-compat\"")
_Pragma("clang diagnostic ignored \"-Wgcc-compat\"")
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define __ssp_restrict __restrict
#define __ssp_size_t __SIZE_TYPE__
#define __ssp_va_list __builtin_va_list
#define __ssp_printf(fmt, args) __attribute__((__format__(__printf__, fmt, args)))
#else
#include <stdarg.h>
#include <stddef.h>
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define __ssp_restrict restrict
#else
#define __ssp_restrict
#endif
#define __ssp_size_t size_t
#define __ssp_va_list va_list
#define __ssp_printf(fmt, args)
#endif

/* The C library may have declared them too (glibc does, when it fortifies):
 * the same declarations again are no news to GCC's -Wredundant-decls. */
#if defined(__GNUC__) && !defined(__clang__)
_Pragma("GCC diagnostic push")
_Pragma("GCC diagnostic ignored \"-Wredundant-decls\"")
#endif
int __sprintf_chk(char *__ssp_restrict __buf, int __flags, __ssp_size_t __slen,
                  const char *__ssp_restrict __fmt, ...)
	__ssp_noexcept __ssp_printf(4, 5);
int __vsprintf_chk(char *__ssp_restrict __buf, int __flags, __ssp_size_t __slen,
                   const char *__ssp_restrict __fmt, __ssp_va_list __ap)
	__ssp_noexcept __ssp_printf(4, 0);
int __snprintf_chk(char *__ssp_restrict __buf, __ssp_size_t __len, int __flags,
                   __ssp_size_t __slen, const char *__ssp_restrict __fmt, ...)
	__ssp_noexcept __ssp_printf(5, 6);
int __vsnprintf_chk(char *__ssp_restrict __buf, __ssp_size_t __len, int __flags,
                    __ssp_size_t __slen, const char *__ssp_restrict __fmt,
                    __ssp_va_list __ap)
	__ssp_noexcept __ssp_printf(5, 0);
/* Private, not for programs, which call the routines above: the ends of
 * Clang's out-of-line sprintf and snprintf overloads below, which hand on
 * their list and the program's call site (their own return address), so
 * that a failure names __sprintf_chk or __snprintf_chk there. */
int __ssp_sprintf_chk_at(char *__ssp_restrict __buf, __ssp_size_t __slen,
                         const char *__ssp_restrict __fmt, __ssp_va_list __ap,
                         const void *__site)
	__ssp_noexcept __ssp_printf(3, 0);
int __ssp_snprintf_chk_at(char *__ssp_restrict __buf, __ssp_size_t __len,
                          __ssp_size_t __slen, const char *__ssp_restrict __fmt,
                          __ssp_va_list __ap, const void *__site)
	__ssp_noexcept __ssp_printf(4, 0);
#if defined(__GNUC__) && !defined(__clang__)
_Pragma("GCC diagnostic pop")
#endif

#ifdef __cplusplus
}
#endif

/* _FORTIFY_SOURCE + 0: an empty definition is taken as 0, as musl, which
 * fortifies nothing, ignores it. */
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE + 0 > 0 && defined(__OPTIMIZE__) && \
	(defined(__GNUC__) || defined(__clang__))
/* A C library that fortifies <stdio.h> itself (glibc says so with
 * __USE_FORTIFY_LEVEL) has defined these four already, calling the same
 * checked routines, and a second definition would clash: none is added
 * then.  Clang gets overloads as well, which clash with none and are
 * preferred to the C library's declarations; a formatter that the C library
 * has made a macro is left to it. */
#if !(defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL > 0)
#define __ssp_defines_stdio 1
#endif
#if defined(__clang__)
#define __ssp_overloads_stdio 1
#endif
#if defined(__ssp_defines_stdio) || defined(__ssp_overloads_stdio)
#define __ssp_routes_stdio 1
#endif
/* snprintf and vsnprintf are C99's: glibc declares them only where the
 * including file's standard and feature macros ask for C99 (__USE_ISOC99);
 * they are defined here only where they are declared. */
#if !defined(__GLIBC__) || defined(__USE_ISOC99)
#define __ssp_routes_snprintf 1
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

#ifdef __ssp_defines_stdio
/* Definitions of the C library's functions themselves, always inlined and
 * never emitted, so that the size is taken where the call is.  (Under Clang
 * they serve the calls that the overloads below leave to the C library.) */
#define __ssp_fortify extern __inline \
	__attribute__((__always_inline__, __gnu_inline__, __artificial__))

#ifndef vsprintf
__ssp_fortify int
vsprintf(char *__ssp_restrict __buf, const char *__ssp_restrict __fmt,
         __ssp_va_list __ap)
{
	return __builtin___vsprintf_chk(__buf, 0, __ssp_bos(__buf), __fmt, __ap);
}
#endif

#if defined(__ssp_routes_snprintf) && !defined(vsnprintf)
__ssp_fortify int
vsnprintf(char *__ssp_restrict __buf, __ssp_size_t __len,
          const char *__ssp_restrict __fmt, __ssp_va_list __ap)
{
	return __builtin___vsnprintf_chk(__buf, __len, 0, __ssp_bos(__buf), __fmt,
	                                 __ap);
}
#endif

#ifndef __clang__
/* GCC forwards the variadic arguments as they are, and checks them against
 * the format at the call: the format here is no literal, and no news. */
_Pragma("GCC diagnostic push")
_Pragma("GCC diagnostic ignored \"-Wformat-nonliteral\"")
#ifndef sprintf
__ssp_fortify int
sprintf(char *__ssp_restrict __buf, const char *__ssp_restrict __fmt, ...)
{
	return __builtin___sprintf_chk(__buf, 0, __ssp_bos(__buf), __fmt,
	                               __builtin_va_arg_pack());
}
#endif

#if defined(__ssp_routes_snprintf) && !defined(snprintf)
__ssp_fortify int
snprintf(char *__ssp_restrict __buf, __ssp_size_t __len,
         const char *__ssp_restrict __fmt, ...)
{
	return __builtin___snprintf_chk(__buf, __len, 0, __ssp_bos(__buf), __fmt,
	                                __builtin_va_arg_pack());
}
#endif
_Pragma("GCC diagnostic pop")
#endif
#endif /* __ssp_defines_stdio */

#ifdef __ssp_overloads_stdio
/* Clang forwards no variadic arguments (GCC's __builtin_va_arg_pack) and
 * sizes no subobject once a call is inlined.  Each formatter gets an overload
 * whose destination parameter carries the size that the caller's compiler
 * sees (pass_object_size); overload resolution prefers it to the C library's
 * declaration wherever the function is called by name, and the library's own
 * function is still the one whose address is taken.
 *
 * Clang diagnoses a call of the C library's function that it can prove to
 * overflow (-Wfortify-source), and no other function's: a call whose
 * constant bound exceeds the destination, or whose literal format with no
 * conversion does not fit, is left to the C library's function
 * (enable_if), so that it is diagnosed as without this header.
 *
 * The two v forms are always inlined and never emitted.  Clang inlines no
 * variadic function: sprintf and snprintf are emitted, weak and hidden, one
 * copy in each program or library, where they are called (in every file,
 * under GNU89 inline semantics), and not static: an inline function of
 * external linkage may not call a static one in C.  Their own return
 * address is the program's call, which they hand on with their list to the
 * library's private ends, __ssp_sprintf_chk_at and __ssp_snprintf_chk_at:
 * a failure names __sprintf_chk or __snprintf_chk at that call, not at the
 * overload's. */
#ifdef __ssp_dynamic
#define __ssp_sized __attribute__((__pass_dynamic_object_size__(1)))
#else
#define __ssp_sized __attribute__((__pass_object_size__(_FORTIFY_SOURCE > 1)))
#endif
#define __ssp_overload(fmt, args) extern __inline __attribute__(( \
	__overloadable__, __always_inline__, __gnu_inline__, __format__(__printf__, fmt, args)))
#define __ssp_overload_variadic(fmt, args) __ssp_variadic_inline __attribute__(( \
	__overloadable__, __weak__, __visibility__("hidden"), __format__(__printf__, fmt, args)))
#define __ssp_whole(buf) __builtin_object_size(buf, 0)
#define __ssp_bound_fits(buf, len) __attribute__((__enable_if__(!( \
	__builtin_constant_p(len) && __ssp_whole(buf) != __SIZE_MAX__ && \
	__ssp_whole(buf) < (len)), "")))
#define __ssp_literal_fits(buf, fmt) __attribute__((__enable_if__(!( \
	__builtin_constant_p(fmt) && __ssp_whole(buf) != __SIZE_MAX__ && \
	!__builtin_strchr(fmt, '%') && __builtin_strlen(fmt) >= __ssp_whole(buf)), "")))

#ifndef vsprintf
__ssp_overload(2, 0) int
vsprintf(char *__ssp_restrict const __buf __ssp_sized,
         const char *__ssp_restrict __fmt, __ssp_va_list __ap)
	__ssp_as_libc(vsprintf(__buf, "%s", __ap))
{
	return __builtin___vsprintf_chk(__buf, 0, __ssp_bos(__buf), __fmt, __ap);
}
#endif

#if defined(__ssp_routes_snprintf) && !defined(vsnprintf)
__ssp_overload(3, 0) int
vsnprintf(char *__ssp_restrict const __buf __ssp_sized, __ssp_size_t __len,
          const char *__ssp_restrict __fmt, __ssp_va_list __ap)
	__ssp_as_libc(vsnprintf(__buf, __len, "%s", __ap))
	__ssp_bound_fits(__buf, __len)
{
	return __builtin___vsnprintf_chk(__buf, __len, 0, __ssp_bos(__buf), __fmt,
	                                 __ap);
}
#endif

#ifndef sprintf
__ssp_overload_variadic(2, 3) int
sprintf(char *__ssp_restrict const __buf __ssp_sized,
        const char *__ssp_restrict __fmt, ...)
	__ssp_as_libc(sprintf(__buf, "%s", __fmt)) __ssp_literal_fits(__buf, __fmt);
__ssp_overload_variadic(2, 3) int
sprintf(char *__ssp_restrict const __buf __ssp_sized,
        const char *__ssp_restrict __fmt, ...)
	__ssp_as_libc(sprintf(__buf, "%s", __fmt)) __ssp_literal_fits(__buf, __fmt)
{
	__ssp_va_list __ap;
	int __rv;
	__builtin_va_start(__ap, __fmt);
	__rv = __ssp_sprintf_chk_at(__buf, __ssp_bos(__buf), __fmt, __ap,
	                            __builtin_return_address(0));
	__builtin_va_end(__ap);
	return __rv;
}
#endif

#if defined(__ssp_routes_snprintf) && !defined(snprintf)
__ssp_overload_variadic(3, 4) int
snprintf(char *__ssp_restrict const __buf __ssp_sized, __ssp_size_t __len,
         const char *__ssp_restrict __fmt, ...)
	__ssp_as_libc(snprintf(__buf, __len, "%s", __fmt)) __ssp_bound_fits(__buf, __len);
__ssp_overload_variadic(3, 4) int
snprintf(char *__ssp_restrict const __buf __ssp_sized, __ssp_size_t __len,
         const char *__ssp_restrict __fmt, ...)
	__ssp_as_libc(snprintf(__buf, __len, "%s", __fmt)) __ssp_bound_fits(__buf, __len)
{
	__ssp_va_list __ap;
	int __rv;
	__builtin_va_start(__ap, __fmt);
	__rv = __ssp_snprintf_chk_at(__buf, __len, __ssp_bos(__buf), __fmt, __ap,
	                             __builtin_return_address(0));
	__builtin_va_end(__ap);
	return __rv;
}
#endif

#ifndef __cplusplus
/* C takes an old-style redeclaration (int vsnprintf();) for one of the most
 * recent declaration of its name, which must be the C library's: it is
 * repeated here. */
#ifndef vsprintf
int vsprintf(char *__ssp_restrict, const char *__ssp_restrict, __ssp_va_list);
#endif
#if defined(__ssp_routes_snprintf) && !defined(vsnprintf)
int vsnprintf(char *__ssp_restrict, __ssp_size_t, const char *__ssp_restrict,
              __ssp_va_list);
#endif
#endif
#endif /* __ssp_overloads_stdio */
#endif /* __ssp_routes_stdio */

#ifdef __clang__
_Pragma("clang diagnostic pop")
#endif

#endif /* __ssp_bits_stdio_h */
