// SPDX-License-Identifier: MIT
// chk_fail_report.h: the parts of __chk_fail's report: its line, and where
// the line goes.
#ifndef SSP_CHK_FAIL_REPORT_H
#define SSP_CHK_FAIL_REPORT_H

#include "hidden.h"

#include <stddef.h>

#define SSP_REPORT_PART extern "C" __attribute__((__visibility__("hidden")))

// The line's buffer: what the longest line takes (489 bytes).  It is not
// aligned: a pipe gets a copy in a page of its own, and an alignment of 512
// would cost the failure's frame up to a kilobyte of a stack that may be a
// small signal stack.
constexpr size_t kLineSize = 512;

// "ssp: NAME[PID]: ROUTINE caught a buffer overflow at MODULE+0xOFFSET
// (build-id HEX); aborting\n" into line, which holds kLineSize bytes; its
// length.  Each part is left out where it cannot be had.
SSP_REPORT_PART size_t __ssp_report_line(char *line, ssp_routine routine,
                                         const void *site) noexcept;

// Writes the line to standard error, whole or not at all, never blocking
// the process; whether standard error took it.
SSP_REPORT_PART bool __ssp_report_to_stderr(const char *line, size_t len) noexcept;

// Sends the line to the system log, without waiting.
SSP_REPORT_PART void __ssp_report_to_log(const char *line, size_t len) noexcept;

#endif
