// SPDX-License-Identifier: MIT
// chk_fail.cpp: __chk_fail, where a checked call that caught an overflow ends.

#include "hidden.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

__asm__(".ident \"$Id$\"");

SSP_PUBLIC void __chk_fail(void) noexcept
{
	// A handler of the program's that ran from here on could jump back into
	// the damaged caller: every signal that can be blocked is, first.
	sigset_t mask;
	sigfillset(&mask);
	sigprocmask(SIG_BLOCK, &mask, nullptr);

	// "ssp: NAME: a checked call caught a buffer overflow; aborting", NAME
	// being the program's, cut at 64 bytes, its control characters shown as
	// '?' (it is whatever its caller made argv[0]).  The line is built on the
	// stack: the overflow may have hit the heap or stdio's own state.
	alignas(128) char line[128];
	char *end = line;
	for (const char *s = "ssp: "; *s != '\0';)
		*end++ = *s++;
	if (const char *name = program_invocation_short_name;
	    name != nullptr && *name != '\0') {
		for (int n = 0; n < 64 && name[n] != '\0'; ++n)
			*end++ = static_cast<unsigned char>(name[n]) < 0x20 ||
			                 name[n] == 0x7f
			                 ? '?' : name[n];
		*end++ = ':';
		*end++ = ' ';
	}
	for (const char *s = "a checked call caught a buffer overflow; aborting\n";
	     *s != '\0';)
		*end++ = *s++;

	// One write of the whole line, which must never block: others may fill
	// standard error's pipe, terminal or socket at any moment, so a test
	// beforehand would race them.  Each kind has a call that takes the line
	// whole at once or fails; the flags of the open file description, shared
	// with other processes, stay as they are.  A pipe: vmsplice, which never
	// splits a line that stays inside one page (128 bytes, aligned).  A
	// terminal or other device: a private non-blocking description.  A
	// regular file never blocks (O_APPEND puts the line at its end).  Any
	// other kind, or a closed descriptor, costs the line, never the end; so
	// does a broken pipe, whose SIGPIPE is blocked.
	const size_t len = static_cast<size_t>(end - line);
	struct stat st;
	if (fstat(STDERR_FILENO, &st) == 0) {
		if (S_ISFIFO(st.st_mode)) {
			iovec iov = {line, len};
			(void)vmsplice(STDERR_FILENO, &iov, 1, SPLICE_F_NONBLOCK);
		} else if (S_ISSOCK(st.st_mode)) {
			(void)send(STDERR_FILENO, line, len, MSG_DONTWAIT | MSG_NOSIGNAL);
		} else if (S_ISCHR(st.st_mode)) {
			int fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY);
			if (fd >= 0)
				(void)write(fd, line, len);
		} else if (S_ISREG(st.st_mode)) {
			(void)write(STDERR_FILENO, line, len);
		}
	}

	// SIGABRT at its default action, sent to this thread by its kernel id
	// (a C library's cached ids name the parent in a vfork child), while
	// still blocked, and delivered when it alone is unblocked; should
	// anything survive that, _exit runs no handler at all.
	signal(SIGABRT, SIG_DFL);
	syscall(SYS_tgkill, syscall(SYS_getpid), syscall(SYS_gettid), SIGABRT);
	sigdelset(&mask, SIGABRT);
	sigprocmask(SIG_SETMASK, &mask, nullptr);
	_exit(127);
}
SSP_HIDDEN_ALIAS(__chk_fail, __ssp_chk_fail);
