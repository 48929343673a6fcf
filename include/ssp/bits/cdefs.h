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

/* An overload of a C library function has, in C++, the exception
 * specification of the C library's declaration, which a program may test with
 * noexcept(): that of CALL, a call of the C library's function. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define __ssp_as_libc(call) noexcept(noexcept(call))
#else
#define __ssp_as_libc(call)
#endif

#endif /* __ssp_bits_cdefs_h */
