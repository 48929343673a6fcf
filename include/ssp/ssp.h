/*
 * <ssp/ssp.h>: the checked-call runtime's failure routine.
 *
 * A checked routine (such as __vsprintf_chk) that detects an overflow of its
 * caller's buffer calls __chk_fail, which ends the process and never returns.
 */
#ifndef SSP_SSP_H
#define SSP_SSP_H

#ifdef __cplusplus
#define __ssp_noexcept noexcept
extern "C" {
#else
#define __ssp_noexcept
#endif

#if defined(__GNUC__) || defined(__clang__)
__attribute__((__noreturn__))
#endif
void __chk_fail(void) __ssp_noexcept;

#ifdef __cplusplus
}
#endif

#endif /* SSP_SSP_H */
