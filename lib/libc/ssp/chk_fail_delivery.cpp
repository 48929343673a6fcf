// SPDX-License-Identifier: MIT
// chk_fail_delivery.cpp: where __chk_fail's line goes: standard error, whole
// or not at all and never blocking, whatever kind of file it is; else the
// system log.

#include "chk_fail_maps.h"
#include "chk_fail_report.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef SIOCOUTQ
#define SIOCOUTQ TIOCOUTQ
#endif

__asm__(".ident \"$Id$\"");

namespace {

// A private description of standard error's file, non-blocking, its flags
// its own; -1 where /proc is not there or the file's permissions refuse it
// (a terminal of another user's, after a change of credentials).
int Reopened()
{
	return open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool Whole(ssize_t written, size_t len)
{
	return written >= 0 && static_cast<size_t>(written) == len;
}

// A pipe: vmsplice from a page of its own, which no other process or thread
// can reuse before the reader takes the reference the pipe holds (this
// process's stack is its parent's in a vfork child); one page, at most
// PIPE_BUF bytes, goes in whole or fails.  Where vmsplice is refused (a
// sandbox) or no page can be had, a private description takes a write of at
// most PIPE_BUF bytes whole or not at all.
bool ToPipe(const char *line, size_t len)
{
	void *page = mmap(nullptr, kLineSize, PROT_READ | PROT_WRITE,
	                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (page != MAP_FAILED) {
		char *copy = static_cast<char *>(page);
		for (size_t i = 0; i < len; ++i)
			copy[i] = line[i];
		iovec iov = {copy, len};
		ssize_t r = vmsplice(STDERR_FILENO, &iov, 1, SPLICE_F_NONBLOCK);
		int error = errno;
		munmap(page, kLineSize);
		if (r >= 0 || (error != EPERM && error != ENOSYS && error != EINVAL))
			return Whole(r, len);
	}
	int fd = Reopened();
	bool taken = fd >= 0 && Whole(write(fd, line, len), len);
	if (fd >= 0)
		close(fd);
	return taken;
}

// A socket: a datagram or sequenced one takes a message whole or not at all,
// and so does a Unix stream socket, in one buffer for a line this short.  A
// TCP stream may take a part where the room runs out: the line goes only
// where what the kernel still holds (SIOCOUTQ) and the line take at most a
// quarter of the send buffer (SO_SNDBUF, which counts each buffer's own
// overhead too), which another writer racing for the room could still take.
bool ToSocket(const char *line, size_t len)
{
	int type = 0, domain = 0, sndbuf = 0, queued = 0;
	socklen_t size = sizeof type;
	if (getsockopt(STDERR_FILENO, SOL_SOCKET, SO_TYPE, &type, &size) != 0)
		return false;
	size = sizeof domain;
	getsockopt(STDERR_FILENO, SOL_SOCKET, SO_DOMAIN, &domain, &size);
	if (type == SOCK_STREAM && domain != AF_UNIX) {
		size = sizeof sndbuf;
		if (getsockopt(STDERR_FILENO, SOL_SOCKET, SO_SNDBUF, &sndbuf, &size) != 0 ||
		    ioctl(STDERR_FILENO, SIOCOUTQ, &queued) != 0 ||
		    static_cast<size_t>(queued) + len > static_cast<size_t>(sndbuf) / 4)
			return false;
	}
	return Whole(send(STDERR_FILENO, line, len, MSG_DONTWAIT | MSG_NOSIGNAL), len);
}

// The helper's copy of this process's memory, let go before its write: each
// private anonymous writable mapping (the heap, the stacks of other
// threads, the program's own mappings) but a window of 64 KiB each side of
// the stack pointer and of the thread's C library state (errno, and the
// thread pointer, where the stack guard's canary lies; on i386 also of the
// descriptor table of the thread pointer's segment) is advised away with
// MADV_DONTNEED, which drops the helper's references and leaves this
// process's pages alone (a read there would see zeros).  64 KiB holds the
// helper's own frames, its thread's control block, and the C library's
// static TLS unless the program's own is larger.  A file's mappings
// stay, their pages the page cache's or, written, a relocated GOT's.  The
// mappings come from /proc/self/maps, read as the failure line reads it.
// From here on the helper makes plain system calls alone: a sanitizer's
// wrappers of the C library's calls keep their state in what goes.  Built
// with ThreadSanitizer, whose every load and store reads its thread state,
// the library keeps the whole copy.
void LetGo()
{
#if defined(__SANITIZE_THREAD__)
	return;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
	return;
#endif
#endif
	const uintptr_t window = 64 * 1024, page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
	char here = 0;
#ifdef __powerpc__ // where GCC has no builtin for it: r2
	const void *thread;
	__asm__("mr %0, 2" : "=r"(thread));
#else
	const void *thread = __builtin_thread_pointer();
#endif
#ifdef __i386__
	// The descriptor table that the thread pointer's segment comes from:
	// the kernel's own, out of reach, but where an emulator (qemu-user)
	// keeps it, in this process's memory, which a reload of the segment
	// reads.
	struct [[gnu::packed]] {
		unsigned short limit;
		uintptr_t base;
	} gdt = {};
	__asm__("sgdt %0" : "=m"(gdt));
#endif
	struct Windows {
		uintptr_t window, page;
		uintptr_t kept[4];
	} windows = {window, page, {
		reinterpret_cast<uintptr_t>(&here),
		reinterpret_cast<uintptr_t>(&errno),
		reinterpret_cast<uintptr_t>(thread),
#ifdef __i386__
		gdt.base,
#endif
	}};
	int maps = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/maps",
	                                    O_RDONLY | O_CLOEXEC));
	if (maps < 0)
		return;
	// A private writable mapping of no file goes, but for the windows.
	char chunk[256];
	__ssp_maps_each(maps, [](const ssp_mapping *m, void *context) {
		const Windows &w = *static_cast<const Windows *>(context);
		if (!m->writable || m->shared || m->inode != 0)
			return;
		for (uintptr_t from = m->start, to; from < m->end; from = to) {
			to = m->end;
			for (bool moved = true; moved;) {
				moved = false;
				for (uintptr_t k : w.kept) {
					if (k == 0)
						continue; // no fourth window
					uintptr_t lo = (k > w.window ? k - w.window : 0) & ~(w.page - 1);
					uintptr_t hi = (k + w.window + w.page - 1) & ~(w.page - 1);
					if (lo <= from && from < hi) {
						from = hi;
						moved = true;
					} else if (from < lo && lo < to) {
						to = lo;
					}
				}
			}
			if (from < to)
				syscall(SYS_madvise, from, to - from, MADV_DONTNEED);
			else
				to = from;
		}
	}, &windows, chunk, sizeof chunk);
	syscall(SYS_close, maps);
}

// Where no call can write without blocking: a process of its own writes the
// line in this one's stead, with a plain write, and ends; this one waits for
// it a moment (250 ms), so that where the write does not block the line is
// there before the end.  The helper raises no signal here: its exit signal
// is none (no SIGCHLD for a handler of any thread, no reaping by a
// waitpid(-1), SIG_IGN or SA_NOCLDWAIT, which see only children that raise
// SIGCHLD; once this process has ended, its new parent reaps it).  It tells
// what its write did in a word of a page shared with it, beside the line,
// which no other reaper can take from this process.  It keeps standard
// error alone, its directory the root, and of this process's memory what
// LetGo leaves; its alarm, two minutes on, ends a write that the kernel
// interrupts, and a write blocked on a frozen filesystem at the thaw: a
// freeze that ends sooner (a snapshot's, a backup's of a minute) gets the
// line, and a terminal stopped longer is let go.  Where no page or no
// process can be had, fallback's choice.
bool ByHelper(const char *line, size_t len, bool (*fallback)(const char *, size_t))
{
	struct Shared {
		int said; // 0 not yet, 1 written, 2 not
		char line[kLineSize];
	};
	void *page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
	                  MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	if (page == MAP_FAILED)
		return fallback(line, len);
	Shared *shared = static_cast<Shared *>(page);
	for (size_t i = 0; i < len; ++i)
		shared->line[i] = line[i];
	int *said = &shared->said;
	// No exit signal; SIGCHLD where that is refused (qemu-user, whose
	// fork raises SIGCHLD in any case).
	const long exit_signals[] = {0, SIGCHLD};
	long pid = -1;
	for (long exit_signal : exit_signals) {
#ifdef __s390x__
		pid = syscall(SYS_clone, 0, exit_signal);
#else
		pid = syscall(SYS_clone, exit_signal, 0, 0, 0, 0);
#endif
		if (pid >= 0 || errno != EINVAL)
			break;
	}
	if (pid == 0) {
		// Every descriptor but standard error closed: a port, a lock, a
		// pipe's end, the terminal are this process's, released at its end.
		close(STDIN_FILENO);
		close(STDOUT_FILENO);
#ifdef SYS_close_range
		if (syscall(SYS_close_range, 3, ~0U, 0) != 0)
#endif
			for (long fd = 3, end = sysconf(_SC_OPEN_MAX); fd < end; ++fd)
				close(static_cast<int>(fd));
		if (chdir("/") != 0) {
			// a root it may not enter: the directory stays
		}
		sigset_t alarm;
		sigemptyset(&alarm);
		sigaddset(&alarm, SIGALRM);
		signal(SIGALRM, SIG_DFL);
		sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
		::alarm(120);
		LetGo();
		long written = syscall(SYS_write, STDERR_FILENO, shared->line, len);
		__atomic_store_n(said, Whole(written, len) ? 1 : 2, __ATOMIC_RELEASE);
		syscall(SYS_exit_group, 0);
		_exit(0);
	}
	bool taken = false;
	if (pid < 0) {
		taken = fallback(line, len);
	} else {
		const timespec tick = {0, 2000000};
		int now = 0;
		for (int waited = 0; waited < 125; ++waited) {
			if ((now = __atomic_load_n(said, __ATOMIC_ACQUIRE)) != 0)
				break;
			nanosleep(&tick, nullptr);
		}
		taken = now == 1;
		// About to end, or ended: reaped here where no other did, within
		// 20 ms (a helper stopped before its end is left to its next parent).
		for (int tries = 0; now != 0 && tries < 10 &&
		                    waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG | __WALL) == 0;
		     ++tries)
			nanosleep(&tick, nullptr);
	}
	munmap(page, sizeof(Shared));
	return taken;
}

// A regular file: a write blocks where the filesystem is frozen, or a
// network or FUSE one is stuck, and nothing tells beforehand: RWF_NOWAIT
// blocks just the same on a frozen ext4 (and ext4 and tmpfs refuse it for
// a buffered write anyway), so the helper writes; where no helper can be
// made, a plain write, as always (in a sandbox that denies fork, on a frozen
// filesystem, it blocks).
bool ToFile(const char *line, size_t len)
{
	return ByHelper(line, len, [](const char *line, size_t len) {
		return Whole(write(STDERR_FILENO, line, len), len);
	});
}

// A terminal or other device: a private non-blocking description; where
// none can be had, the helper.  /dev/null takes nothing.
bool ToDevice(const struct stat &st, const char *line, size_t len)
{
	if (st.st_rdev == makedev(1, 3))
		return false;
	int fd = Reopened();
	if (fd < 0)
		return ByHelper(line, len, [](const char *, size_t) { return false; });
	bool taken = Whole(write(fd, line, len), len);
	close(fd);
	return taken;
}

} // namespace

// One call for the whole line, which must never block: others may fill
// standard error's pipe, terminal or socket at any moment, so a test
// beforehand would race them.  The flags of the open file description,
// shared with other processes, stay as they are.  A closed descriptor, one
// not open for writing (a pipe's read end, a file opened read-only, from
// which vmsplice would read and which a reopening would make writable), or
// any other kind, takes nothing; a broken pipe neither, its SIGPIPE blocked.
bool __ssp_report_to_stderr(const char *line, size_t len) noexcept
{
	struct stat st;
	int access = fcntl(STDERR_FILENO, F_GETFL) & O_ACCMODE;
	if ((access != O_WRONLY && access != O_RDWR) || fstat(STDERR_FILENO, &st) != 0)
		return false;
	if (S_ISFIFO(st.st_mode))
		return ToPipe(line, len);
	if (S_ISSOCK(st.st_mode))
		return ToSocket(line, len);
	if (S_ISCHR(st.st_mode))
		return ToDevice(st, line, len);
	if (S_ISREG(st.st_mode))
		return ToFile(line, len);
	return false;
}

// "<PRI>NAME[PID]: ..." (the line without its "ssp: " and its newline), as
// one datagram to /dev/log, or on a stream socket where that is what the
// logger made, without waiting for room or for the logger.  PRI is
// LOG_USER | LOG_CRIT, 8 + 2: a program that may be under attack ends.
void __ssp_report_to_log(const char *line, size_t len) noexcept
{
	char message[kLineSize + 4] = "<10>";
	size_t n = 4;
	for (size_t i = 5; i + 1 < len; ++i)
		message[n++] = line[i];
	sockaddr_un log = {};
	log.sun_family = AF_UNIX;
	for (size_t i = 0; i < sizeof "/dev/log"; ++i)
		log.sun_path[i] = "/dev/log"[i];
	const int types[] = {SOCK_DGRAM, SOCK_STREAM};
	for (int type : types) {
		int fd = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		if (fd < 0)
			return;
		bool sent = connect(fd, reinterpret_cast<sockaddr *>(&log), sizeof log) == 0 &&
		            send(fd, message, n, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0;
		int error = errno;
		close(fd);
		if (sent || error != EPROTOTYPE)
			return;
	}
}
