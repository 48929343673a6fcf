/* SPDX-License-Identifier: MIT */
/*
 * <ssp/bits/cdefs.h>: what this library's headers need of the language they
 * are compiled as.  Not to be included directly.
 */
#ifndef __ssp_bits_cdefs_h
#define __ssp_bits_cdefs_h

/* The routines throw nothing: noexcept from C++11, throw() before. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define __ssp_noexcept noexcept
#elif defined(__cplusplus)
#define __ssp_noexcept throw()
#else
#define __ssp_noexcept
#endif

#endif /* __ssp_bits_cdefs_h */
