/* SPDX-License-Identifier: MIT */
/*
 * <ssp/bits/cdefs.h>: what this library's headers need of the language they
 * are compiled as.  Not to be included directly.
 */
#ifndef __ssp_bits_cdefs_h
#define __ssp_bits_cdefs_h

/* The routines throw nothing: noexcept from C++11, throw() before. */
#ifdef __cplusplus
#if __cplusplus >= 201103L
#define __ssp_noexcept noexcept
#else
#define __ssp_noexcept throw()
#endif
#else
#define __ssp_noexcept
#endif

/* An overload of a C library function is, in C++, noexcept exactly where
 * the C library's declaration is, which a program may test with noexcept():
 * as CALL, a call of the C library's function, is. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define __ssp_as_libc(call) noexcept(noexcept(call))
#else
#define __ssp_as_libc(call)
#endif

/* The overloads of the variadic formatters, which Clang inlines not, are
 * defined in each file that calls them, weak: inline under C99's and C++'s
 * inline semantics, a plain definition under GNU89's. */
#if defined(__cplusplus) || defined(__GNUC_STDC_INLINE__)
#define __ssp_variadic_inline __inline
#else
#define __ssp_variadic_inline
#endif

#endif /* __ssp_bits_cdefs_h */
