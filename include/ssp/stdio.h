/*
 * <ssp/stdio.h>: checked forms of the <stdio.h> formatters.
 *
 * __vsprintf_chk formats as vsprintf does into a buffer of slen bytes; when
 * the output and its terminating NUL do not fit, it calls __chk_fail, which
 * never returns.  flags is accepted and ignored.  A capacity above INT_MAX is
 * taken as "size unknown": the output is then formatted unchecked.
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
__attribute__((__format__(__printf__, 4, 0)))
#endif
int __vsprintf_chk(char *__ssp_restrict buf, int flags, size_t slen,
                   const char *__ssp_restrict fmt, va_list ap) __ssp_noexcept;

#ifdef __cplusplus
}
#endif

#endif /* SSP_STDIO_H */
