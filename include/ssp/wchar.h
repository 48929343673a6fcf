/* SPDX-License-Identifier: MIT */
/*
 * <ssp/wchar.h>: checked forms of the <wchar.h> buffer formatters.
 *
 * __vswprintf_chk and __swprintf_chk format as vswprintf and swprintf do
 * into buf, a buffer of slen wide characters, and call __chk_fail, which
 * never returns, when the bound len is greater than slen, whatever the
 * output.  Output cut at len (and swprintf's negative result then) is the
 * standard function's own result, not a failure.  A capacity that no object
 * can have, above PTRDIFF_MAX / sizeof(wchar_t), such as
 * (size_t)-1 / sizeof(wchar_t), is taken as "size unknown": len is then not
 * checked.  flags is accepted and ignored.
 *
 * Compiled with optimisation and _FORTIFY_SOURCE of 1 or more, a program that
 * includes this header has its calls of swprintf and vswprintf made as calls
 * of the checked forms, with the size of the destination that the compiler
 * can see, as <ssp/stdio.h> does for the <stdio.h> formatters (and with the
 * same rule where the C library fortifies <wchar.h> itself).  To fortify a
 * whole build without including this header, put ssp/fortify/ first on the
 * include path.
 */
#ifndef __ssp_wchar_h
#define __ssp_wchar_h

#include <stdarg.h>
#include <stddef.h>
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE + 0 > 0 && defined(__OPTIMIZE__)
#include <wchar.h>
#endif
#include "bits/wchar.h"

#if defined(__cplusplus) && defined(__ssp_routes_wchar)
/* <cwchar>, included before this header, brought in only the C library's
 * declarations; std:: gets these as well. */
namespace std {
using ::swprintf;
using ::vswprintf;
}
#endif

#endif /* __ssp_wchar_h */
