// chk_fail_message.h: the line that __chk_fail writes to standard error, as a
// pattern for death tests.
#ifndef SSP_TESTS_CHK_FAIL_MESSAGE_H
#define SSP_TESTS_CHK_FAIL_MESSAGE_H

constexpr const char kChkFailMessage[] =
	"ssp: a checked call caught a buffer overflow; aborting\n";

#endif
