// SPDX-License-Identifier: MIT
// chk_fail_message.h: the line that __chk_fail writes to standard error,
// naming this program, as a pattern for death tests.
#ifndef SSP_TESTS_CHK_FAIL_MESSAGE_H
#define SSP_TESTS_CHK_FAIL_MESSAGE_H

#include <errno.h>

#include <string>

inline const std::string kChkFailMessage =
	std::string("ssp: ") + program_invocation_short_name +
	": a checked call caught a buffer overflow; aborting\n";

#endif
