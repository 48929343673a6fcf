/* SPDX-License-Identifier: MIT */
/*
 * <ssp/ssp.h>: the checked-call runtime's failure routine.
 *
 * A checked routine (such as __vsprintf_chk) that detects an overflow of its
 * caller's buffer calls __chk_fail, which ends the process and never returns.
 */
#ifndef __ssp_ssp_h
#define __ssp_ssp_h

#include "bits/cdefs.h"

/* This library's version, MAJOR.MINOR.PATCH; the build takes it from here. */
#define SSP_VERSION_MAJOR 1
#define SSP_VERSION_MINOR 2
#define SSP_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
__attribute__((__noreturn__))
#endif
void __chk_fail(void) __ssp_noexcept;

#ifdef __cplusplus
}
#endif

#endif /* __ssp_ssp_h */
