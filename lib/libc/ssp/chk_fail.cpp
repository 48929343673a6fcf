// SPDX-License-Identifier: MIT
// chk_fail.cpp: __chk_fail, where a checked call that caught an overflow ends.

#include "chk_fail_report.h"
#include "raw_syscall.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

__asm__(".ident \"$Id$\"");

// A program's own call: no routine, the call site its return address.
SSP_PUBLIC void __chk_fail(void) noexcept
{
	__ssp_chk_fail_at(SSP_NO_ROUTINE, __builtin_return_address(0));
	__builtin_unreachable();
}

int __ssp_chk_fail_at(ssp_routine routine, const void *site) noexcept
{
	// The site of a routine that jumped here is this call's own return.
	if (site == nullptr)
		site = __builtin_return_address(0);

	// A handler of the program's that ran from here on could jump back into
	// the damaged caller: every signal that can be blocked is, first, by the
	// kernel's own call, which blocks also the signals a C library keeps for
	// itself (glibc's cancellation, whose handler would unwind this thread
	// through the program's cleanup handlers).  The kernel takes a signal
	// set of exactly its own size: 64 signals, 128 on MIPS.
#ifdef __mips__
	unsigned long mask[128 / 8 / sizeof(long)];
#else
	unsigned long mask[64 / 8 / sizeof(long)];
#endif
	for (unsigned long &word : mask)
		word = ~0ul;
	ssp_raw_syscall4(SYS_rt_sigprocmask, SIG_BLOCK, reinterpret_cast<long>(mask), 0,
	                 sizeof mask);
	// Nor does a cancellation already asked for act at the report's calls
	// that are cancellation points (open, read, nanosleep, waitpid...).
	pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);

	// One report per process: the first thread to come makes it; any other
	// of the same process waits here, every signal blocked, for the end
	// that the first one brings.  The mark is the reporter's kernel process
	// id: a vfork child shares this word with its parent, which still
	// reports a failure of its own.
	static int reporter;
	const int me = static_cast<int>(syscall(SYS_getpid));
	int marked = __atomic_load_n(&reporter, __ATOMIC_RELAXED);
	do
		while (marked == me)
			syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 0);
	while (!__atomic_compare_exchange_n(&reporter, &marked, me, false,
	                                    __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));

	// The line is built on the stack: the overflow may have hit the heap or
	// stdio's own state.  Where standard error does not take it, the system
	// log has it.
	char line[kLineSize];
	const size_t len = __ssp_report_line(line, routine, site);
	if (!__ssp_report_to_stderr(line, len))
		__ssp_report_to_log(line, len);

	// SIGABRT at its default action, sent to this thread by its kernel id
	// (a C library's cached ids name the parent in a vfork child), while
	// still blocked, and delivered when it alone is unblocked; should
	// anything survive that, _exit runs no handler at all.  The unblocking
	// is this frame's own system call instruction, so that the signal
	// stops the process here, where the unwind information leads a core's
	// backtrace on to the routine and the program's callers.
	signal(SIGABRT, SIG_DFL);
	syscall(SYS_tgkill, syscall(SYS_getpid), syscall(SYS_gettid), SIGABRT);
	mask[0] &= ~(1ul << (SIGABRT - 1));
	ssp_raw_syscall4(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(mask), 0,
	                 sizeof mask);
	_exit(127);
}
