/* SPDX-License-Identifier: MIT */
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
 * adds overloads, which clash with nothing).  To fortify a whole build
 * without including this header, put ssp/fortify/ first on the include path.
 */
#ifndef __ssp_stdio_h
#define __ssp_stdio_h

#include <stdarg.h>
#include <stddef.h>
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE + 0 > 0 && defined(__OPTIMIZE__)
#include <stdio.h>
#endif
#include "bits/stdio.h"

#if defined(__cplusplus) && defined(__ssp_routes_stdio)
/* <cstdio>, included before this header, brought in only the C library's
 * declarations; std:: gets these as well. */
namespace std {
using ::sprintf;
using ::vsprintf;
#ifdef __ssp_routes_snprintf
using ::snprintf;
using ::vsnprintf;
#endif
}
#endif

#endif /* __ssp_stdio_h */
