// chk_fail.cpp: __chk_fail, where a checked call that caught an overflow ends.

#include "hidden.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

__asm__(".ident \"$Id$\"");

extern "C" [[gnu::weak]] void __chk_fail(void) noexcept
{
	// A handler of the program's that ran from here on could jump back into
	// the damaged caller: every signal that can be blocked is, first.
	sigset_t mask;
	sigfillset(&mask);
	sigprocmask(SIG_BLOCK, &mask, nullptr);

	// The overflow may have hit the heap or stdio's own state: one write(2),
	// nothing allocated, nothing buffered.  It must not block either (a full
	// pipe nobody reads): the line is dropped unless standard error takes it
	// at once.  (A broken pipe's SIGPIPE stays blocked.)
	static const char msg[] =
		"ssp: a checked call caught a buffer overflow; aborting\n";
	pollfd err = {STDERR_FILENO, POLLOUT, 0};
	if (poll(&err, 1, 0) == 1 && (err.revents & POLLOUT))
		(void)write(STDERR_FILENO, msg, sizeof msg - 1);

	// SIGABRT at its default action, raised while still blocked and
	// delivered when it alone is unblocked; should anything survive that,
	// _exit runs no handler at all.
	signal(SIGABRT, SIG_DFL);
	raise(SIGABRT);
	sigdelset(&mask, SIGABRT);
	sigprocmask(SIG_SETMASK, &mask, nullptr);
	_exit(127);
}
SSP_HIDDEN_ALIAS(__chk_fail, __ssp_chk_fail);
