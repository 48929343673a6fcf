// chk_fail.cpp: __chk_fail, where a checked call that caught an overflow ends.

#include <ssp/ssp.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

__asm__(".ident \"$Id$\"");

extern "C" void __chk_fail(void) noexcept
{
	// The overflow may have hit the heap or stdio's own state: one write(2),
	// nothing allocated, nothing buffered.
	static const char msg[] =
		"ssp: a checked call caught a buffer overflow; aborting\n";
	(void)write(STDERR_FILENO, msg, sizeof msg - 1);

	// abort() ends the process even with SIGABRT blocked or ignored, but a
	// handler of the program's would run first and could jump back into the
	// damaged caller: SIGABRT takes its default action before it is raised.
	signal(SIGABRT, SIG_DFL);
	abort();
}
