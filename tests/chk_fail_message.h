// SPDX-License-Identifier: MIT
// chk_fail_message.h: the line that __chk_fail writes to standard error,
// naming this program and its process, as a pattern for death tests: any
// routine, and a location where one is found.
#ifndef SSP_TESTS_CHK_FAIL_MESSAGE_H
#define SSP_TESTS_CHK_FAIL_MESSAGE_H

#include <errno.h>

#include <string>

inline const std::string kChkFailMessage =
	std::string("^ssp: ") + program_invocation_short_name +
	"\\[[0-9]+\\]: (__v?s(n|w)?printf_chk|a checked call) caught a buffer overflow"
	"( at [^\n]+\\+0x[0-9a-f]+( \\(build-id [0-9a-f]+\\))?)?; aborting\n";

#endif
