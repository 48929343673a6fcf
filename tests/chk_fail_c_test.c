/* SPDX-License-Identifier: MIT */
/*
 * chk_fail_c_test: __chk_fail from C, on every C library.  It ends the
 * process by SIGABRT promptly, never blocking, whatever the program did to
 * its signals and whatever its standard error is; its line names the
 * program and arrives whole or not at all, also while other threads and
 * processes fill the same pipe; in a vfork child it ends the child alone.
 * However many threads fail at once, one line; no handler of the program's
 * runs, nor does a reaper of its own see a child, because of the helper
 * that writes to a regular file, which holds standard error alone and
 * little memory, and still writes once a freeze of a minute thaws.  A
 * standard error not open for writing takes nothing.  A program name's
 * control characters, a newline among them, show as '?'; on a small signal
 * stack where the unchecked call works, a failing checked call ends by
 * SIGABRT with its line.  Each case runs in a child that is killed, and
 * counted as hung, when it has not ended after a few seconds.
 *
 *     chk_fail_c_test [TRIALS]   prints each case and "N passed, N failed";
 *                                TRIALS racing-writer trials of each kind
 *                                (1000 threads, 300 processes by default;
 *                                0 runs none)
 *     chk_fail_c_test slow       the kinds frozen for a minute, alone
 */
#include <ssp/ssp.h>
#include <ssp/stdio.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <setjmp.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <netinet/in.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int passed, failed;

static void report(int ok, const char *what)
{
	printf("%s: %s\n", ok ? "ok" : "FAIL", what);
	fflush(stdout);
	if (ok)
		++passed;
	else
		++failed;
}

/* The line that this program's __chk_fail writes, up to its process id,
 * and from there: "]: a checked call caught a buffer overflow", a location
 * or none, and "; aborting\n", all in one line of at most 512 bytes. */
static char line[160];
static size_t line_len;
static const char after_pid[] = "]: a checked call caught a buffer overflow";
static const char line_end[] = "; aborting\n";

/* Whether got, of n bytes, is the line of the process pid (0: any). */
static int is_the_line(const char *got, size_t n, pid_t pid)
{
	char pid_part[24];
	size_t p = (size_t)snprintf(pid_part, sizeof pid_part, "%ld", (long)pid);
	size_t at = line_len, end = sizeof line_end - 1;
	if (n > 512 || n < line_len || memcmp(got, line, line_len) != 0)
		return 0;
	if (pid != 0 ? n - at < p || memcmp(got + at, pid_part, p) != 0
	             : n - at < 1 || got[at] < '0' || got[at] > '9')
		return 0;
	while (at < n && got[at] >= '0' && got[at] <= '9')
		++at;
	if (n - at < sizeof after_pid - 1 + end ||
	    memcmp(got + at, after_pid, sizeof after_pid - 1) != 0 ||
	    memcmp(got + n - end, line_end, end) != 0 ||
	    memchr(got, '\n', n - 1) != NULL)
		return 0;
	return 1;
}

/* The process whose line the test expects. */
static pid_t speaker;

/* The exit status of a child that skips its case (the system refuses what
 * it needs). */
enum { SKIPPED = 77 };

/* The byte that the test itself writes to fill a pipe, a socket or a log:
 * NUL, which no line holds (its program name and path neither), where a
 * printable one would be taken for a part of a path that holds it. */
#define FILLER '\0'

/* What reached the reading end, besides the filler that the test itself
 * writes: nothing, the line whole and once, or anything else (a part of it,
 * twice, split by filler).  qemu-user adds its own report of the signal. */
struct heard {
	size_t at, first, n;
	char got[1024];
	int split;
};

/* Reads what fd has: all of it, waiting up to wait_ms for more while it
 * has none (till its end), or, once > 0, one read of at most that much. */
static void hear(struct heard *h, int fd, int wait_ms, size_t once)
{
	char chunk[65536];
	ssize_t r, i;
	struct timespec tick = {0, 1000000};
	int flags = fcntl(fd, F_GETFL);
	fcntl(fd, F_SETFL, flags | O_NONBLOCK);
	for (;;) {
		r = read(fd, chunk, once > 0 && once < sizeof chunk ? once : sizeof chunk);
		if (r < 0 && errno == EAGAIN && wait_ms-- > 0) {
			nanosleep(&tick, NULL);
			continue;
		}
		if (r < 0 && errno == EINTR)
			continue;
		for (i = 0; i < r; ++i, ++h->at) {
			if (chunk[i] == FILLER)
				continue;
			if (h->n == 0)
				h->first = h->at;
			if (h->at != h->first + h->n)
				h->split = 1;
			if (h->n < sizeof h->got)
				h->got[h->n++] = chunk[i];
		}
		if (r <= 0 || once > 0)
			break;
	}
	fcntl(fd, F_SETFL, flags);
}

/* What a read end holds before the child's call: it must all stay there. */
enum { KEPT = 4096 };

/* LATE: at the end once the file or terminal takes it (thawed, started),
 * and in the log;
 * INTACT: nothing but the KEPT bytes of filler that the pipe held, all of
 * them, and the line in the log; LOGGED: absent, even after the thaw, and in
 * the log. */
enum expect { ABSENT, PRESENT, AT_END, UNSEEN, WHOLE_OR_ABSENT, UNLOCATED, LATE, INTACT,
              LOGGED };

static int heard_as_expected(const struct heard *h, enum expect expect)
{
	size_t ours = h->n;
#ifdef SSP_TEST_EMULATED
	const char *qemu = h->n > 0 ? memmem(h->got, h->n, "qemu: ", 6) : NULL;
	if (qemu != NULL)
		ours = (size_t)(qemu - h->got);
#endif
	switch (expect) {
	case ABSENT: case LOGGED: return ours == 0;
	case PRESENT: return !h->split && is_the_line(h->got, ours, speaker);
	case AT_END: return heard_as_expected(h, PRESENT) && h->first + h->n == h->at;
	case WHOLE_OR_ABSENT: return ours == 0 || heard_as_expected(h, PRESENT);
	case LATE: return heard_as_expected(h, AT_END);
	case INTACT: return ours == 0 && h->at == KEPT;
	case UNLOCATED: /* the line, with no " at MODULE+0xOFFSET" */
		return heard_as_expected(h, PRESENT) &&
		       ours == line_len + (size_t)snprintf(NULL, 0, "%ld", (long)speaker) +
		                   sizeof after_pid - 1 + sizeof line_end - 1;
	default: return 1;
	}
}

/* How a child ended: 128 + its signal, its exit status, or -1: it had not
 * ended after the given seconds, and was killed. */
static int end_of(pid_t child, int seconds)
{
	struct timespec tick = {0, 1000000};
	long waited;
	int status;
	for (waited = 0; waited < seconds * 1000L; ++waited) {
		if (waitpid(child, &status, WNOHANG) == child)
			return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
		nanosleep(&tick, NULL);
	}
	kill(child, SIGKILL);
	waitpid(child, &status, 0);
	return -1;
}

/* Standard error as the test makes it: the child's end, and the test's own
 * (-1: none).  Filling writes the filler until the end takes no more. */
static void fill(int fd)
{
	static char chunk[4096];
	int flags = fcntl(fd, F_GETFL);
	memset(chunk, FILLER, sizeof chunk);
	fcntl(fd, F_SETFL, flags | O_NONBLOCK);
	while (write(fd, chunk, sizeof chunk) > 0) {
	}
	while (write(fd, chunk, 1) > 0) {
	}
	fcntl(fd, F_SETFL, flags);
}

/* keep: a terminal to start again; thaw: a frozen filesystem's directory,
 * thawed once the child has ended, or frozen_s seconds after the case
 * began; released: what must hold once the child has ended, before the
 * thaw (NULL: nothing). */
struct ends { int child, test, keep, thaw, frozen_s; int (*released)(void); };

/* how: 0 read by the test, 1 full and not read, 2 broken, 3 the child's end
 * the read end, with KEPT bytes of filler in the pipe. */
static struct ends a_pipe(int how)
{
	int fds[2];
	struct ends e = {-1, -1, -1, -1, 0, NULL};
	if (pipe(fds) != 0)
		return e;
	if (how == 1)
		fill(fds[1]);
	if (how == 2)
		close(fds[0]);
	if (how == 3) {
		static char kept[KEPT];
		memset(kept, FILLER, sizeof kept);
		if (write(fds[1], kept, sizeof kept) != KEPT)
			return e;
		close(fds[1]);
		e.child = fds[0];
		e.test = dup(fds[0]);
		return e;
	}
	e.child = fds[1];
	e.test = how == 2 ? -1 : fds[0];
	return e;
}

/* how: 0 writable, 1 stopped as by ^S, 2 the child's end opened read-only. */
static struct ends a_terminal(int how)
{
	struct ends e = {-1, -1, -1, -1, 0, NULL};
	struct termios raw;
	int master = posix_openpt(O_RDWR | O_NOCTTY), slave;
	if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
	    (slave = open(ptsname(master), O_RDWR | O_NOCTTY)) < 0)
		return e;
	e.child = how == 2 ? open(ptsname(master), O_RDONLY | O_NOCTTY) : dup(slave);
	/* Raw, so that the line arrives as written; stopped as by ^S. */
	tcgetattr(slave, &raw);
	cfmakeraw(&raw);
	tcsetattr(slave, TCSANOW, &raw);
	if (how == 1)
		tcflow(slave, TCOOFF);
	e.test = master;
	e.keep = slave;
	return e;
}

static struct ends a_socket(int full)
{
	int fds[2];
	struct ends e = {-1, -1, -1, -1, 0, NULL};
	if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
		return e;
	if (full)
		fill(fds[0]);
	e.child = fds[0];
	e.test = fds[1];
	return e;
}

/* A file holding 4 bytes of filler; readonly: the child's end opened for
 * reading alone (which a reopening for writing, as root, would not refuse). */
static struct ends a_file(int readonly)
{
	static const char filler[4] = {FILLER, FILLER, FILLER, FILLER};
	struct ends e = {-1, -1, -1, -1, 0, NULL};
	char name[] = "/tmp/chk_fail_c_test.XXXXXX";
	int fd = mkstemp(name), writer;
	if (fd < 0)
		return e;
	close(fd);
	writer = open(name, O_WRONLY | O_APPEND);
	e.child = readonly ? open(name, O_RDONLY) : writer;
	e.test = open(name, O_RDONLY);
	unlink(name);
	if (write(writer, filler, sizeof filler) != sizeof filler)
		e.child = -1;
	if (readonly)
		close(writer);
	return e;
}

/* A TCP connection on the loopback: full: filled, its peer reading nothing;
 * room: filled, then its peer reads a little, which leaves less room than
 * the line takes. */
static struct ends a_tcp_socket(int how)
{
	struct ends e = {-1, -1, -1, -1, 0, NULL};
	struct sockaddr_in at;
	socklen_t size = sizeof at;
	int listener = socket(AF_INET, SOCK_STREAM, 0), small = 4096;
	memset(&at, 0, sizeof at);
	at.sin_family = AF_INET;
	at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (listener < 0 || bind(listener, (struct sockaddr *)&at, sizeof at) != 0 ||
	    listen(listener, 1) != 0 ||
	    getsockname(listener, (struct sockaddr *)&at, &size) != 0 ||
	    (e.child = socket(AF_INET, SOCK_STREAM, 0)) < 0) {
		close(listener);
		return e;
	}
	setsockopt(e.child, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
	if (connect(e.child, (struct sockaddr *)&at, sizeof at) != 0 ||
	    (e.test = accept(listener, NULL, NULL)) < 0) {
		close(listener);
		e.child = -1;
		return e;
	}
	close(listener);
	setsockopt(e.test, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
	if (how > 0) {
		struct timespec settle = {0, 20000000};
		char some[30];
		fill(e.child);
		nanosleep(&settle, NULL);
		fill(e.child);
		if (how == 2 && read(e.test, some, sizeof some) > 0)
			nanosleep(&settle, NULL);
	}
	return e;
}

/* What a daemon holds: a listening TCP port, the write end of a FIFO whose
 * reader is the test, an flock()ed file.  The child takes them; once it has
 * ended, all three are free: the port binds again, the FIFO reads its end,
 * the lock is had. */
static struct sockaddr_in held_port;
static char held_dir[] = "/tmp/chk_fail_held.XXXXXX";
static char held_fifo[64], held_lock[64];
static int held_fifo_reader = -1;

static int hold_them(void)
{
	socklen_t size = sizeof held_port;
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	memset(&held_port, 0, sizeof held_port);
	held_port.sin_family = AF_INET;
	held_port.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (fd < 0 || bind(fd, (struct sockaddr *)&held_port, sizeof held_port) != 0 ||
	    getsockname(fd, (struct sockaddr *)&held_port, &size) != 0 ||
	    (held_dir[sizeof held_dir - 2] == 'X' && mkdtemp(held_dir) == NULL))
		return -1;
	close(fd);
	snprintf(held_fifo, sizeof held_fifo, "%s/fifo", held_dir);
	snprintf(held_lock, sizeof held_lock, "%s/lock", held_dir);
	unlink(held_fifo);
	if (mkfifo(held_fifo, 0600) != 0 ||
	    (held_fifo_reader = open(held_fifo, O_RDONLY | O_NONBLOCK)) < 0)
		return -1;
	return 0;
}

static void take_them(void)
{
	int one = 1, port = socket(AF_INET, SOCK_STREAM, 0);
	int lock = open(held_lock, O_RDWR | O_CREAT, 0600);
	setsockopt(port, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
	if (port < 0 || bind(port, (struct sockaddr *)&held_port, sizeof held_port) != 0 ||
	    listen(port, 4) != 0 || open(held_fifo, O_WRONLY | O_NONBLOCK) < 0 ||
	    lock < 0 || flock(lock, LOCK_EX) != 0)
		_exit(SKIPPED);
}

static int released_them(void)
{
	char byte;
	int one = 1, port = socket(AF_INET, SOCK_STREAM, 0);
	int lock = open(held_lock, O_RDWR), ok;
	setsockopt(port, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
	ok = bind(port, (struct sockaddr *)&held_port, sizeof held_port) == 0 &&
	     listen(port, 4) == 0;
	if (!ok)
		printf("  the port is still held\n");
	if (read(held_fifo_reader, &byte, 1) != 0) {
		printf("  the FIFO has a writer still\n");
		ok = 0;
	}
	if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
		printf("  the lock is still held\n");
		ok = 0;
	}
	close(port);
	close(lock);
	close(held_fifo_reader);
	unlink(held_fifo);
	unlink(held_lock);
	rmdir(held_dir);
	memcpy(held_dir + sizeof held_dir - 7, "XXXXXX", 6);
	return ok;
}

/* A process that holds 64 MiB of its own: the helper that its failure
 * leaves, the one process left in its group, holds less than 2 MiB of
 * memory (its resident set, file pages included) while blocked, standard
 * error its one descriptor, / its directory. */
enum { OWN_MIB = 64, HELPER_KIB = 2048 };
static void hold_memory(void)
{
	char *own = malloc((size_t)OWN_MIB << 20);
	setpgid(0, 0);
#ifdef __SANITIZE_THREAD__
	/* The library built with ThreadSanitizer keeps the helper's copy. */
	_exit(SKIPPED);
#endif
	if (own == NULL)
		_exit(SKIPPED);
	memset(own, 1, (size_t)OWN_MIB << 20);
}

static int helper_holds_little(void)
{
	char name[64], text[4096];
	int helpers = 0, ok = 1;
	struct dirent *entry;
	DIR *proc = opendir("/proc");
	while (proc != NULL && (entry = readdir(proc)) != NULL) {
		long pid = atol(entry->d_name), group = 0, kib = -1;
		const char *at;
		FILE *f;
		snprintf(name, sizeof name, "/proc/%ld/stat", pid);
		if (pid <= 0 || (f = fopen(name, "r")) == NULL)
			continue;
		text[fread(text, 1, sizeof text - 1, f)] = '\0';
		fclose(f);
		/* PID (COMM) STATE PPID PGRP ... */
		if ((at = strrchr(text, ')')) == NULL ||
		    sscanf(at + 1, " %*c %*d %ld", &group) != 1 || group != speaker)
			continue;
		++helpers;
		snprintf(name, sizeof name, "/proc/%ld/status", pid);
		if ((f = fopen(name, "r")) != NULL) {
			while (fgets(text, sizeof text, f) != NULL)
				if (sscanf(text, "VmRSS: %ld", &kib) == 1)
					break;
			fclose(f);
		}
		ok &= kib >= 0 && kib < HELPER_KIB;
		snprintf(name, sizeof name, "/proc/%ld/cwd", pid);
		text[0] = '\0';
		text[readlink(name, text, sizeof text - 1) == 1 ? 1 : 0] = '\0';
		ok &= strcmp(text, "/") == 0;
		snprintf(name, sizeof name, "ls /proc/%ld/fd | tr '\\n' ' '", pid);
		f = popen(name, "r");
		text[f != NULL ? fread(text, 1, sizeof text - 1, f) : 0] = '\0';
		if (f != NULL)
			pclose(f);
		ok &= strcmp(text, "2 ") == 0;
		printf("  the helper holds %ld KiB, descriptors %s\n", kib, text);
	}
	if (proc != NULL)
		closedir(proc);
	if (helpers != 1)
		printf("  %d helpers\n", helpers);
	return ok && helpers == 1;
}

/* A file mapped from a path so long that its line of /proc/self/maps
 * outgrows the helper's block of 1 KiB, whose part past 1024 bytes (the
 * path begins at column 73 on a 64-bit target) reads as a private
 * anonymous mapping of nearly all memory: the helper passes the line over,
 * and still writes. */
static void map_long_path(void)
{
	static const char lure[] = "0-7fffffffffff rw-p 0 0 0";
	char path[1100] = "/tmp/chk_fail_long.XXXXXX";
	size_t at, end = 1024 - 73 - 1; /* where the lure's "/" goes */
	int fd;
	if (sizeof(void *) != 8 || mkdtemp(path) == NULL)
		_exit(SKIPPED);
	for (at = strlen(path); at < end;) {
		size_t n = end - at > 200 ? 200 : end - at;
		if (n < 2)
			n = end - at;
		path[at] = '/';
		memset(path + at + 1, 'a', n - 1);
		path[at + n] = '\0';
		at += n;
		if (mkdir(path, 0700) != 0)
			_exit(SKIPPED);
	}
	snprintf(path + at, sizeof path - at, "/%s", lure);
	if ((fd = open(path, O_RDWR | O_CREAT, 0600)) < 0 || ftruncate(fd, 4096) != 0 ||
	    mmap(NULL, 4096, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED)
		_exit(SKIPPED);
	close(fd);
	/* Removed, the line ends in " (deleted)", which reads as a path. */
	unlink(path);
	while ((at = (size_t)(strrchr(path, '/') - path)) > 4) {
		path[at] = '\0';
		rmdir(path);
	}
}

/* 1 MiB of the program's own TLS, written: the C library's TLS (errno)
 * and the thread's control block (the stack guard's canary) lie that far
 * apart, and the helper, letting go of memory around neither, still
 * writes. */
static __thread char own_tls[1 << 20];
static void write_own_tls(void)
{
	memset(own_tls, 1, sizeof own_tls);
}

/* A file opened for append on a filesystem that is then frozen: an ext4
 * image on a loop device, mounted in a directory of its own.  how: 0
 * thawed once the child has ended, HOLDING: so, the child holding a port,
 * a FIFO and a lock, HOLDING_MEMORY: so, the helper's memory measured,
 * above that: frozen that many seconds from the start. */
#define FIFREEZE_ _IOWR('X', 119, int)
#define FITHAW_ _IOWR('X', 120, int)
static char frozen_dir[] = "/tmp/chk_fail_frozen.XXXXXX";
enum { HOLDING = 1, HOLDING_MEMORY = 2 };

static struct ends a_frozen_file(int how)
{
	struct ends e = {-1, -1, -1, -1, 0, NULL};
	char command[512], name[64];
	if (geteuid() != 0 || mkdtemp(frozen_dir) == NULL)
		return e;
	if (how == HOLDING) {
		if (hold_them() != 0)
			return e;
		e.released = released_them;
	}
	if (how == HOLDING_MEMORY)
		e.released = helper_holds_little;
	e.frozen_s = how > HOLDING_MEMORY ? how : 0;
	snprintf(command, sizeof command,
	         "cd %s && truncate -s 8M ../%s.img && mkfs.ext4 -q -F ../%s.img && "
	         "mount -o loop ../%s.img . >/dev/null 2>&1", frozen_dir,
	         frozen_dir + 5, frozen_dir + 5, frozen_dir + 5);
	if (system(command) != 0)
		return e;
	snprintf(name, sizeof name, "%s/log", frozen_dir);
	e.child = open(name, O_WRONLY | O_CREAT | O_APPEND, 0600);
	e.test = open(name, O_RDONLY);
	e.thaw = open(frozen_dir, O_RDONLY | O_DIRECTORY);
	if (e.child < 0 || e.test < 0 || e.thaw < 0 || ioctl(e.thaw, FIFREEZE_, 0) != 0)
		e.child = -1;
	return e;
}

static void unmount_frozen(void)
{
	char command[512];
	snprintf(command, sizeof command, "umount -l %s; rmdir %s; rm -f %s.img",
	         frozen_dir, frozen_dir, frozen_dir);
	if (system(command) != 0)
		printf("  (could not remove %s)\n", frozen_dir);
	memcpy(frozen_dir + sizeof frozen_dir - 7, "XXXXXX", 6); /* for the next */
}

static struct ends dev_null(int unused)
{
	struct ends e = {-1, -1, -1, -1, 0, NULL};
	(void)unused;
	e.child = open("/dev/null", O_WRONLY);
	return e;
}

/* What the program does before the call, in the child. */
static sigjmp_buf back;
static void jump_back(int sig) { (void)sig; siglongjmp(back, 1); }
static void exit_0(int sig) { (void)sig; _exit(0); }

static void no_hostility(void) {}
static void ignore_sigabrt(void) { signal(SIGABRT, SIG_IGN); }
static void block_sigabrt(void)
{
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, SIGABRT);
	sigprocmask(SIG_BLOCK, &set, NULL);
}
static void catch_sigabrt(void) { signal(SIGABRT, jump_back); }
static void *catch_sigabrt_then_exit(void *unused)
{
	(void)unused;
	signal(SIGABRT, exit_0);
	return NULL;
}
static void thread_catches_sigabrt(void)
{
	pthread_t thread;
	pthread_create(&thread, NULL, catch_sigabrt_then_exit, NULL);
	pthread_join(thread, NULL);
}
static void catch_sigpipe(void) { signal(SIGPIPE, jump_back); }
static void alarm_jumps_back(void)
{
	signal(SIGALRM, jump_back);
	alarm(1);
}
static void close_stderr(void) { close(STDERR_FILENO); }
/* The file's own offset at its start: O_APPEND writes at its end all the
 * same. */
static void rewind_stderr(void) { lseek(STDERR_FILENO, 0, SEEK_SET); }

/* SIGCHLD: a handler that another thread, its mask untouched, would run;
 * ignored; SA_NOCLDWAIT; another thread reaping with waitpid(-1) while a
 * child of the program's lives.  Any of them seeing the failure's doing
 * ends the child with 0, not SIGABRT. */
static void *forever(void *unused)
{
	(void)unused;
	for (;;)
		pause();
	return NULL;
}
static void sigchld_handler_in_thread(void)
{
	pthread_t thread;
	signal(SIGCHLD, exit_0);
	pthread_create(&thread, NULL, forever, NULL);
}
static void ignore_sigchld(void) { signal(SIGCHLD, SIG_IGN); }
static void no_child_wait(void)
{
	struct sigaction no_wait;
	memset(&no_wait, 0, sizeof no_wait);
	no_wait.sa_handler = SIG_DFL;
	no_wait.sa_flags = SA_NOCLDWAIT;
	sigaction(SIGCHLD, &no_wait, NULL);
}
static void *reap_any(void *unused)
{
	(void)unused;
	waitpid(-1, NULL, 0);
	_exit(0);
}
static void thread_in_waitpid(void)
{
	pthread_t thread;
	setpgid(0, 0); /* the program's child is killed by its group */
	if (fork() == 0)
		forever(NULL);
	pthread_create(&thread, NULL, reap_any, NULL);
}

/* Many threads fail at once: each of them, and the main thread, call at
 * the same moment. */
enum { FAILING = 16 };
static pthread_barrier_t all_at_once;
static void *fail_at_once(void *unused)
{
	(void)unused;
	pthread_barrier_wait(&all_at_once);
	__chk_fail();
}
static void threads_fail(void)
{
	pthread_t thread;
	int i;
	pthread_barrier_init(&all_at_once, NULL, FAILING + 1);
	for (i = 0; i < FAILING; ++i)
		pthread_create(&thread, NULL, fail_at_once, NULL);
	pthread_barrier_wait(&all_at_once);
}

/* The same, each failing thread open to asynchronous cancellation with a
 * cleanup handler of the program's, and another thread cancelling them
 * over and over while the report is made: the C library's cancellation
 * signal, which no sigprocmask blocks, would unwind a waiting thread
 * through that handler.  The cancelling starts 100 ms on, when every
 * thread is inside the failure routine (whose report waits 250 ms for the
 * helper on the frozen filesystem): a cancellation before that ends a
 * thread before any check could. */
static void cleanup_exits(void *unused)
{
	(void)unused;
	_exit(0);
}
static void *fail_at_once_cancellable(void *unused)
{
	pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, NULL);
	pthread_cleanup_push(cleanup_exits, NULL);
	fail_at_once(unused);
	pthread_cleanup_pop(0);
	return NULL;
}
static pthread_t cancellable[FAILING];
static void *cancel_them(void *unused)
{
	struct timespec tick = {0, 1000000}, inside = {0, 100000000};
	int i;
	(void)unused;
	pthread_barrier_wait(&all_at_once);
	nanosleep(&inside, NULL);
	for (;;) {
		for (i = 0; i < FAILING; ++i)
			pthread_cancel(cancellable[i]);
		nanosleep(&tick, NULL);
	}
	return NULL;
}
static void threads_fail_cancelled(void)
{
	pthread_t thread;
	int i;
	pthread_barrier_init(&all_at_once, NULL, FAILING + 2);
	for (i = 0; i < FAILING; ++i)
		pthread_create(&cancellable[i], NULL, fail_at_once_cancellable, NULL);
	pthread_create(&thread, NULL, cancel_them, NULL);
	pthread_barrier_wait(&all_at_once);
}

/* A vfork child fails first, its standard error a pipe of its own: its
 * parent's own failure is reported all the same. */
static void vfork_child_fails_first(void)
{
	int status, own[2];
	pid_t child;
	if (pipe(own) != 0)
		_exit(SKIPPED);
	child = vfork();
	if (child == 0) {
		dup2(own[1], STDERR_FILENO);
		__chk_fail();
	}
	if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
		_exit(1);
}

/* The child's group, the helper in it, killed once it has ended, before
 * the thaw: as the helper's own alarm ends it where a freeze outlasts it. */
static void own_group(void) { setpgid(0, 0); }

/* A seccomp filter that denies poll in every form, with EPERM.  The
 * kernel's classic BPF, spelled out: musl's headers have no <linux/...>. */
struct bpf_insn { unsigned short code; unsigned char jt, jf; unsigned k; };
struct bpf_prog { unsigned short len; struct bpf_insn *insns; };
enum {
	LOAD_NR = 0x20,                  /* BPF_LD | BPF_W | BPF_ABS, of seccomp_data.nr at 0 */
	JUMP_IF_EQUAL = 0x15,            /* BPF_JMP | BPF_JEQ | BPF_K */
	RETURN = 0x06,                   /* BPF_RET | BPF_K */
	MODE_FILTER = 2                  /* SECCOMP_MODE_FILTER */
};
#define ALLOW 0x7fff0000u            /* SECCOMP_RET_ALLOW */
#define FAIL_WITH(e) (0x00050000u | (e)) /* SECCOMP_RET_ERRNO */

static void deny_poll(void)
{
	static const unsigned denied[] = {
#ifdef SYS_poll
		SYS_poll,
#endif
#ifdef SYS_ppoll
		SYS_ppoll,
#endif
#ifdef SYS_ppoll_time64
		SYS_ppoll_time64,
#endif
	};
	enum { N = sizeof denied / sizeof denied[0] };
	struct bpf_insn filter[N + 3] = {{LOAD_NR, 0, 0, 0}};
	struct bpf_prog prog = {N + 3, filter};
	unsigned i;
	for (i = 0; i < N; ++i) {
		struct bpf_insn jump = {JUMP_IF_EQUAL, (unsigned char)(N - i), 0, denied[i]};
		filter[1 + i] = jump;
	}
	filter[N + 1].code = filter[N + 2].code = RETURN;
	filter[N + 1].k = ALLOW;
	filter[N + 2].k = FAIL_WITH(EPERM);
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    prctl(PR_SET_SECCOMP, MODE_FILTER, &prog) != 0)
		_exit(SKIPPED);
}

/* A program that has dropped its privileges, on an inherited terminal of
 * another user's, which it may write on but not open. */
static void drop_privileges(void)
{
	if (setgid(65534) != 0 || setuid(65534) != 0 ||
	    open("/proc/self/fd/2", O_WRONLY | O_NOCTTY) >= 0)
		_exit(SKIPPED);
}

static void deny_vmsplice(void)
{
	struct bpf_insn filter[] = {
		{LOAD_NR, 0, 0, 0},
		{JUMP_IF_EQUAL, 0, 1, SYS_vmsplice},
		{RETURN, 0, 0, FAIL_WITH(EPERM)},
		{RETURN, 0, 0, ALLOW},
	};
	struct bpf_prog prog = {4, filter};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    prctl(PR_SET_SECCOMP, MODE_FILTER, &prog) != 0)
		_exit(SKIPPED);
}

/* What a daemon holds, taken where close_range is unknown (a kernel before
 * 5.9): the helper closes one descriptor at a time. */
static void take_them_without_close_range(void)
{
#ifdef SYS_close_range
	struct bpf_insn filter[] = {
		{LOAD_NR, 0, 0, 0},
		{JUMP_IF_EQUAL, 0, 1, SYS_close_range},
		{RETURN, 0, 0, FAIL_WITH(ENOSYS)},
		{RETURN, 0, 0, ALLOW},
	};
	struct bpf_prog prog = {4, filter};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    prctl(PR_SET_SECCOMP, MODE_FILTER, &prog) != 0)
		_exit(SKIPPED);
#endif
	take_them();
}

/* A sandbox that denies opening any file: /proc/self/maps among them. */
static void deny_open(void)
{
	struct bpf_insn filter[] = {
		{LOAD_NR, 0, 0, 0},
		{JUMP_IF_EQUAL, 2, 0, SYS_openat},
#ifdef SYS_open
		{JUMP_IF_EQUAL, 1, 0, SYS_open},
#else
		{JUMP_IF_EQUAL, 1, 0, SYS_openat},
#endif
		{RETURN, 0, 0, ALLOW},
		{RETURN, 0, 0, FAIL_WITH(EPERM)},
	};
	struct bpf_prog prog = {5, filter};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    prctl(PR_SET_SECCOMP, MODE_FILTER, &prog) != 0)
		_exit(SKIPPED);
}

/* Racing writers: threads or processes that fill standard error with the
 * filler, 4096 bytes at a time, while the test reads it.  The child says
 * when it is about to call; the test then makes room for one more block,
 * once, a moment later, and reads no more: room that the call may see and
 * the writers take at once. */
enum { WRITERS = 8 };
static unsigned trial_seed;
static int about_to_call = -1; /* the child's end of the pipe that says so */

static unsigned next_random(void)
{
	trial_seed = trial_seed * 1103515245u + 12345u;
	return trial_seed >> 8;
}

static void *writer(void *unused)
{
	static char chunk[4096];
	(void)unused;
	memset(chunk, FILLER, sizeof chunk);
	for (;;)
		if (write(STDERR_FILENO, chunk, sizeof chunk) < 0 && errno != EINTR)
			return NULL;
}

static void spin(unsigned usec)
{
	struct timespec start, now;
	clock_gettime(CLOCK_MONOTONIC, &start);
	do
		clock_gettime(CLOCK_MONOTONIC, &now);
	while ((now.tv_sec - start.tv_sec) * 1000000L +
	       (now.tv_nsec - start.tv_nsec) / 1000 < (long)usec);
}

static void call_soon(void)
{
	spin(next_random() % 1000);
	if (write(about_to_call, "", 1) != 1)
		_exit(3);
	spin(next_random() % 30);
}

static void writer_threads(void)
{
	pthread_t thread;
	int i;
	for (i = 0; i < WRITERS; ++i)
		pthread_create(&thread, NULL, writer, NULL);
	call_soon();
}

static void writer_processes(void)
{
	int i;
	setpgid(0, 0); /* the writers are killed by their group */
	for (i = 0; i < WRITERS; ++i)
		if (fork() == 0) {
			writer(NULL);
			_exit(0);
		}
	call_soon();
}

/* One case: standard error as made, the program's deed, then __chk_fail, in
 * a child.  With racing writers (heard_call: the test's end of the pipe
 * that says the call comes), the test reads meanwhile.  Returns the child's
 * end (-1: hung, -2: the case could not be made); *h is what the test
 * heard. */
static long run_ms; /* how long the child took to end */
static int released; /* what the case's ends said of what the child held */

static int run(struct ends e, void (*deed)(void), int heard_call, struct heard *h)
{
	pid_t child, thawer = -1;
	struct timespec began, ended;
	int end;
	memset(h, 0, sizeof *h);
	if (e.child < 0)
		return -2;
	fflush(stdout);
	child = fork();
	if (child == 0) {
		if (sigsetjmp(back, 1) != 0)
			_exit(0); /* the program got control back */
		dup2(e.child, STDERR_FILENO);
		if (e.test >= 0)
			close(e.test);
		deed();
		__chk_fail();
	}
	speaker = child;
	if (e.thaw >= 0 && e.frozen_s == 0 && (thawer = fork()) == 0) {
		/* Should the child block on the frozen filesystem after all, the
		 * thaw ends it (too late: the case fails). */
		sleep(5);
		ioctl(e.thaw, FITHAW_, 0);
		_exit(0);
	}
	clock_gettime(CLOCK_MONOTONIC, &began);
	if (heard_call >= 0) {
		char said;
		time_t give_up = time(NULL) + 5; /* should the child never say */
		fcntl(heard_call, F_SETFL, O_NONBLOCK);
		while (read(heard_call, &said, 1) != 1 && time(NULL) < give_up)
			hear(h, e.test, 0, 65536);
		spin(next_random() % 30);
		hear(h, e.test, 0, 4096);
	}
	end = end_of(child, heard_call >= 0 ? 3 : 10);
	clock_gettime(CLOCK_MONOTONIC, &ended);
	run_ms = (ended.tv_sec - began.tv_sec) * 1000L + (ended.tv_nsec - began.tv_nsec) / 1000000;
	released = e.released == NULL || e.released();
	kill(-child, SIGKILL); /* racing writer processes, if any */
	if (thawer > 0) {
		kill(thawer, SIGKILL);
		waitpid(thawer, NULL, 0);
	}
	if (e.frozen_s > 0) {
		struct timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		if (now.tv_sec - began.tv_sec < e.frozen_s)
			sleep((unsigned)(e.frozen_s - (now.tv_sec - began.tv_sec)));
	}
	close(e.child);
	if (e.keep >= 0)
		tcflow(e.keep, TCOON); /* what a stopped terminal holds comes now */
	if (e.thaw >= 0) {
		struct timespec write_back = {0, 300000000};
		ioctl(e.thaw, FITHAW_, 0); /* the helper's write may come now */
		close(e.thaw);
		nanosleep(&write_back, NULL);
	}
	if (e.test >= 0) {
		hear(h, e.test, 20, 0);
		close(e.test);
	}
	if (e.keep >= 0)
		close(e.keep);
	return end;
}

static const struct kind {
	const char *name;
	struct ends (*make)(int);
	int arg;
	void (*deed)(void);
	enum expect expect;
	int emulable; /* 0: qemu-user's own report of the signal would block (on
	               * a frozen filesystem too, where qemu-user knows no
	               * FIFREEZE anyway), its fork raises SIGCHLD whatever the
	               * exit signal asked, or its own memory is the helper's */
} kinds[] = {
	{"stderr a pipe", a_pipe, 0, no_hostility, PRESENT, 1},
	{"stderr a pipe, SIGABRT ignored", a_pipe, 0, ignore_sigabrt, PRESENT, 1},
	{"stderr a pipe, SIGABRT blocked", a_pipe, 0, block_sigabrt, PRESENT, 1},
	{"stderr a pipe, SIGABRT handler jumps back", a_pipe, 0, catch_sigabrt, PRESENT, 1},
	{"stderr a pipe, SIGABRT handler of another thread", a_pipe, 0, thread_catches_sigabrt, PRESENT, 1},
	{"stderr a pipe, seccomp denies poll", a_pipe, 0, deny_poll, PRESENT, 1},
	{"stderr a full pipe", a_pipe, 1, no_hostility, ABSENT, 0},
	{"stderr a full pipe, alarm handler jumps back", a_pipe, 1, alarm_jumps_back, ABSENT, 0},
	{"stderr a broken pipe, SIGPIPE handler jumps back", a_pipe, 2, catch_sigpipe, UNSEEN, 1},
	{"stderr a terminal", a_terminal, 0, no_hostility, PRESENT, 1},
	{"stderr a terminal stopped by flow control", a_terminal, 1, no_hostility, ABSENT, 0},
	{"stderr a socket", a_socket, 0, no_hostility, PRESENT, 1},
	{"stderr a socket whose peer does not read", a_socket, 1, no_hostility, ABSENT, 0},
	{"stderr a TCP connection", a_tcp_socket, 0, no_hostility, PRESENT, 1},
	{"stderr a TCP connection whose peer does not read", a_tcp_socket, 1, no_hostility, ABSENT, 0},
	{"stderr a TCP connection with less room than the line", a_tcp_socket, 2, no_hostility, WHOLE_OR_ABSENT, 0},
	{"stderr a terminal it may not reopen, privileges dropped", a_terminal, 0, drop_privileges, PRESENT, 1},
	{"stderr a stopped terminal it may not reopen, then started", a_terminal, 1, drop_privileges, LATE, 0},
	{"stderr a pipe, seccomp denies vmsplice", a_pipe, 0, deny_vmsplice, PRESENT, 1},
	{"stderr a pipe, seccomp denies open: no location", a_pipe, 0, deny_open, UNLOCATED, 1},
	{"stderr a file on a frozen filesystem", a_frozen_file, 0, no_hostility, LATE, 0},
	{"stderr a file on a frozen filesystem, a port, a FIFO and a lock held: free at the end",
	 a_frozen_file, HOLDING, take_them, LATE, 0},
	{"stderr a file on a frozen filesystem, a port, a FIFO and a lock held, no close_range: free at the end",
	 a_frozen_file, HOLDING, take_them_without_close_range, LATE, 0},
	{"stderr a file on a frozen filesystem, 16 threads failing at once: one line",
	 a_frozen_file, 0, threads_fail, LATE, 0},
	{"stderr a file on a frozen filesystem, 16 threads failing at once, cancelled asynchronously: one line",
	 a_frozen_file, 0, threads_fail_cancelled, LATE, 0},
	{"stderr a file on a frozen filesystem, the helper ended before the thaw",
	 a_frozen_file, 0, own_group, LOGGED, 0},
	{"stderr a file on a frozen filesystem, 64 MiB held: the helper holds little",
	 a_frozen_file, HOLDING_MEMORY, hold_memory, LOGGED, 0},
	{"stderr a file on a filesystem frozen for 61 s", a_frozen_file, 61, no_hostility, LATE, 0},
	{"stderr a regular file opened for append", a_file, 0, rewind_stderr, AT_END, 1},
	{"stderr a file, SIGCHLD handler of another thread", a_file, 0, sigchld_handler_in_thread, AT_END, 0},
	{"stderr a file, 1 MiB of the program's own TLS", a_file, 0, write_own_tls, AT_END, 1},
	{"stderr a file, a mapped file's long path ends like a mapping of all memory",
	 a_file, 0, map_long_path, AT_END, 0},
	{"stderr a file, another thread in waitpid(-1)", a_file, 0, thread_in_waitpid, AT_END, 0},
	{"stderr a file opened read-only", a_file, 1, no_hostility, ABSENT, 1},
	{"stderr a file opened read-only, SIGCHLD ignored", a_file, 1, ignore_sigchld, ABSENT, 0},
	{"stderr a file opened read-only, SA_NOCLDWAIT", a_file, 1, no_child_wait, ABSENT, 0},
	{"stderr a terminal opened read-only", a_terminal, 2, no_hostility, ABSENT, 1},
	{"stderr the read end of a pipe with data in it: the data intact", a_pipe, 3, no_hostility, INTACT, 1},
	{"stderr a pipe, 16 threads failing at once: one line", a_pipe, 0, threads_fail, PRESENT, 1},
	{"stderr a pipe, a vfork child failed first", a_pipe, 0, vfork_child_fails_first, PRESENT, 1},
	{"stderr /dev/null", dev_null, 0, no_hostility, UNSEEN, 1},
	{"stderr closed", dev_null, 0, close_stderr, UNSEEN, 1},
};

static const struct kind *closed_stderr_kind(void)
{
	return &kinds[sizeof kinds / sizeof kinds[0] - 1];
}

/* A kind frozen for long: run alone, in a test of its own
 * (chk_fail_c_test slow), beside the others. */
static int is_slow(const struct kind *k)
{
	return k->make == a_frozen_file && k->arg > HOLDING_MEMORY;
}

/* slow: the slow kinds alone, else all the others. */
static void every_kind(int slow)
{
	size_t i;
	char what[200];
	for (i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
		const struct kind *k = &kinds[i];
		struct heard h;
		int end;
		if (is_slow(k) != slow)
			continue;
#ifdef SSP_TEST_EMULATED
		if (!k->emulable) {
			printf("skipped: %s, under emulation\n", k->name);
			continue;
		}
#endif
		end = run(k->make(k->arg), k->deed, -1, &h);
		if (k->make == a_frozen_file && frozen_dir[sizeof frozen_dir - 2] != 'X')
			unmount_frozen();
		if (end == -2) {
			printf("skipped: %s: could not be made here\n", k->name);
			continue;
		}
		if (end == SKIPPED) {
			printf("skipped: %s: refused by the system\n", k->name);
			continue;
		}
		snprintf(what, sizeof what, "%s: ends by SIGABRT, the line %s", k->name,
		         k->expect == ABSENT ? "absent" : k->expect == UNSEEN ? "unseen"
		         : k->expect == AT_END ? "at the end"
		         : k->expect == WHOLE_OR_ABSENT ? "whole or absent"
		         : k->expect == LOGGED ? "absent after the thaw"
		         : k->expect == LATE ? "at the end once taken"
		         : k->expect == INTACT ? "absent"
		         : k->expect == UNLOCATED ? "whole, without location" : "whole");
		/* Where the write would block, the end waits a moment, no more. */
		if (k->make == a_frozen_file)
			snprintf(what + strlen(what), sizeof what - strlen(what),
			         ", in %ld ms", run_ms);
		report(end == 128 + SIGABRT && heard_as_expected(&h, k->expect) && released &&
		       (k->make != a_frozen_file || run_ms < 2000), what);
		if (end != 128 + SIGABRT)
			printf("  ended %d (-1: hung)\n", end);
	}
}

static void racing(const char *name, void (*writers)(void), int trials)
{
	int t, hung = 0, other = 0, whole = 0, absent = 0, broken = 0;
	char what[160];
	for (t = 0; t < trials; ++t) {
		struct heard h;
		int says[2], end;
		if (pipe(says) != 0)
			break;
		about_to_call = says[1];
		trial_seed = (unsigned)t * 2654435761u + 1;
		end = run(a_pipe(0), writers, says[0], &h);
		close(says[0]);
		close(says[1]);
		if (end == -1)
			++hung;
		else if (end != 128 + SIGABRT)
			++other;
		if (heard_as_expected(&h, PRESENT))
			++whole;
		else if (heard_as_expected(&h, ABSENT))
			++absent;
		else
			++broken;
	}
	snprintf(what, sizeof what,
	         "%d trials, %d writer %s filling stderr: %d hung, %d ended otherwise; "
	         "the line whole %d, absent %d, broken %d",
	         trials, WRITERS, name, hung, other, whole, absent, broken);
	report(hung == 0 && other == 0 && broken == 0, what);
}

/* In a vfork child, the child ends and its parent lives on, with no SIGABRT
 * pending. */
static void vfork_child(void)
{
	pid_t test = fork();
	if (test == 0) {
		sigset_t pending;
		int status;
		pid_t child;
		dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
		child = vfork();
		if (child == 0)
			__chk_fail();
		if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status) ||
		    WTERMSIG(status) != SIGABRT)
			_exit(1);
		sigpending(&pending);
		_exit(sigismember(&pending, SIGABRT) ? 2 : 0);
	}
	report(end_of(test, 10) == 0,
	       "a vfork child ends by SIGABRT; its parent lives, no SIGABRT pending");
}

/* The system log: in a mount namespace of its own, with a /dev of its own
 * (a tmpfs, /dev/null and the pseudo-terminals bound into it from the real
 * one, and loop devices),
 * a receiver of the test's own at /dev/log.  Each kind of stderr that loses
 * the line sends it there as one datagram, "<10>NAME[PID]: ..." (the line
 * less its "ssp: " and newline); each kind that takes it sends none.  A
 * receiver that never reads, a stream socket and no /dev/log at all. */
static int is_the_logged_line(const char *got, size_t n, pid_t pid)
{
	char as_line[1024] = "ssp: ";
	if (n < 4 || n > sizeof as_line - 7 || memcmp(got, "<10>", 4) != 0)
		return 0;
	memcpy(as_line + 5, got + 4, n - 4);
	as_line[5 + n - 4] = '\n';
	return is_the_line(as_line, n + 2, pid);
}

/* The datagrams the receiver has: how many, and whether each is the line. */
static int logged(int receiver, int *all_the_line)
{
	char got[2048];
	ssize_t r;
	int n = 0;
	*all_the_line = 1;
	while ((r = recv(receiver, got, sizeof got, MSG_DONTWAIT)) >= 0) {
		++n;
		*all_the_line &= is_the_logged_line(got, (size_t)r, speaker);
	}
	return n;
}

static int own_dev(void)
{
	static const char *const kept[] = {"null", "pts"};
	char saved[] = "/tmp/chk_fail_dev.XXXXXX", from[64], to[64];
	size_t i;
	if (unshare(CLONE_NEWNS) != 0 ||
	    mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0 ||
	    mkdtemp(saved) == NULL ||
	    mount("/dev", saved, NULL, MS_BIND | MS_REC, NULL) != 0 ||
	    mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0)
		return -1;
	for (i = 0; i < sizeof kept / sizeof kept[0]; ++i) {
		snprintf(from, sizeof from, "%s/%s", saved, kept[i]);
		snprintf(to, sizeof to, "/dev/%s", kept[i]);
		if ((i == 1 ? mkdir(to, 0755) : close(open(to, O_CREAT | O_WRONLY, 0666))) != 0 ||
		    mount(from, to, NULL, MS_BIND | MS_REC, NULL) != 0)
			return -1;
	}
	/* Loop devices, for the image of a filesystem to freeze. */
	mknod("/dev/loop-control", S_IFCHR | 0600, makedev(10, 237));
	for (i = 0; i < 256; ++i) {
		snprintf(to, sizeof to, "/dev/loop%zu", i);
		mknod(to, S_IFBLK | 0600, makedev(7, i));
	}
	/* The pseudo-terminal multiplexer of the devpts instance beside it. */
	return symlink("pts/ptmx", "/dev/ptmx");
}

static int log_receiver(int type)
{
	struct sockaddr_un at;
	int fd = socket(AF_UNIX, type, 0);
	memset(&at, 0, sizeof at);
	at.sun_family = AF_UNIX;
	strcpy(at.sun_path, "/dev/log");
	unlink(at.sun_path);
	/* Anyone's to send to, as a logger makes it. */
	if (fd < 0 || bind(fd, (struct sockaddr *)&at, sizeof at) != 0 ||
	    chmod(at.sun_path, 0666) != 0 || (type == SOCK_STREAM && listen(fd, 4) != 0))
		return -1;
	return fd;
}

/* A real logger, busybox's syslogd, at /dev/log: its file has the line,
 * as user.crit. */
static void real_logger(const struct kind *closed)
{
	struct heard h;
	struct timespec tick = {0, 10000000};
	char text[4096], want[256];
	int end, waited, found = 0;
	pid_t logger;
	if (access("/bin/busybox", X_OK) != 0) {
		printf("skipped: system log, busybox syslogd: busybox is not installed\n");
		return;
	}
	logger = fork();
	if (logger == 0) {
		execl("/bin/busybox", "syslogd", "-n", "-O", "/dev/messages", (char *)NULL);
		_exit(127);
	}
	for (waited = 0; waited < 300 && access("/dev/log", F_OK) != 0; ++waited)
		nanosleep(&tick, NULL);
	end = run(closed->make(closed->arg), closed->deed, -1, &h);
	snprintf(want, sizeof want, "user.crit %s[%ld]: a checked call caught a buffer overflow",
	         program_invocation_short_name, (long)speaker);
	for (waited = 0; waited < 300 && !found; ++waited) {
		int fd = open("/dev/messages", O_RDONLY);
		ssize_t n = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
		if (fd >= 0)
			close(fd);
		text[n > 0 ? n : 0] = '\0';
		found = strstr(text, want) != NULL && strstr(text, "; aborting") != NULL;
		if (!found)
			nanosleep(&tick, NULL);
	}
	kill(logger, SIGTERM);
	waitpid(logger, NULL, 0);
	report(end == 128 + SIGABRT && found,
	       "system log, busybox syslogd: the line, as user.crit");
	if (!found)
		printf("  its file: %s\n", text);
}

static void system_log_cases(void)
{
	size_t i;
	char what[200];
	struct heard h;
	int receiver = log_receiver(SOCK_DGRAM), end, whole, n, stream, peer;
	char chunk[256], line[1024];
	const struct kind *closed = closed_stderr_kind();
	if (receiver < 0) {
		printf("FAIL: a receiver at /dev/log\n");
		++failed;
		return;
	}
	for (i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
		const struct kind *k = &kinds[i];
		int expected = k->expect == ABSENT || k->expect == UNSEEN || k->expect == LATE ||
		               k->expect == INTACT || k->expect == LOGGED;
		if (k->expect == WHOLE_OR_ABSENT || is_slow(k))
			continue;
		end = run(k->make(k->arg), k->deed, -1, &h);
		if (k->make == a_frozen_file && frozen_dir[sizeof frozen_dir - 2] != 'X')
			unmount_frozen();
		if (end == SKIPPED || end == -2)
			continue;
		n = logged(receiver, &whole);
		snprintf(what, sizeof what, "system log, %s: %s", k->name,
		         expected ? "the line, once" : "nothing");
		report(end == 128 + SIGABRT && n == expected && whole, what);
		if (n != expected)
			printf("  %d datagrams\n", n);
	}

	/* A receiver that never reads: its queue full, the end comes as soon. */
	memset(chunk, FILLER, sizeof chunk);
	{
		struct sockaddr_un at;
		int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
		memset(&at, 0, sizeof at);
		at.sun_family = AF_UNIX;
		strcpy(at.sun_path, "/dev/log");
		while (sendto(sender, chunk, sizeof chunk, 0, (struct sockaddr *)&at, sizeof at) > 0) {
		}
		close(sender);
	}
	end = run(closed->make(closed->arg), closed->deed, -1, &h);
	report(end == 128 + SIGABRT && run_ms < 1000,
	       "system log, a receiver whose queue is full: the end as prompt");
	close(receiver);

	/* A logger on a stream socket: the line, once. */
	stream = log_receiver(SOCK_STREAM);
	end = run(closed->make(closed->arg), closed->deed, -1, &h);
	peer = stream >= 0 ? accept(stream, NULL, NULL) : -1;
	n = 0;
	whole = 0;
	if (peer >= 0) {
		ssize_t r = recv(peer, line, sizeof line, MSG_DONTWAIT);
		n = r > 0;
		whole = r > 0 && is_the_logged_line(line, (size_t)r, speaker);
		close(peer);
	}
	report(end == 128 + SIGABRT && n == 1 && whole,
	       "system log on a stream socket: the line, once");
	close(stream);

	/* No /dev/log at all. */
	unlink("/dev/log");
	end = run(closed->make(closed->arg), closed->deed, -1, &h);
	report(end == 128 + SIGABRT && run_ms < 1000,
	       "no system log: the end as prompt");

	real_logger(closed);
}

static void system_log(void)
{
	int results[2] = {0, 0}, said[2];
	pid_t test;
	if (pipe(said) != 0)
		return;
	fflush(stdout);
	test = fork();
	if (test == 0) {
		close(said[0]);
		if (own_dev() != 0)
			_exit(SKIPPED);
		passed = failed = 0;
		system_log_cases();
		results[0] = passed;
		results[1] = failed;
		if (write(said[1], results, sizeof results) != sizeof results)
			_exit(1);
		_exit(0);
	}
	close(said[1]);
	if (read(said[0], results, sizeof results) != sizeof results) {
		int status;
		waitpid(test, &status, 0);
		if (WIFEXITED(status) && WEXITSTATUS(status) == SKIPPED)
			printf("skipped: system log: no mount namespace with a /dev of its own can be made here\n");
		else
			report(0, "system log: the cases ran");
	} else {
		waitpid(test, NULL, 0);
		passed += results[0];
		failed += results[1];
	}
	close(said[0]);
}

/* A vfork child's line on a pipe that its parent reads only after reusing
 * the stack the child ran on: the bytes read are the line, not the
 * parent's. */
static void __attribute__((noinline)) reuse_stack(void)
{
	volatile char used[16384];
	size_t i;
	for (i = 0; i < sizeof used; ++i)
		used[i] = 'X';
}

static void vfork_child_on_a_pipe(void)
{
	pid_t test = fork();
	if (test == 0) {
		struct heard h;
		int fds[2], status;
		pid_t child;
		if (pipe(fds) != 0)
			_exit(2);
		child = vfork();
		if (child == 0) {
			dup2(fds[1], STDERR_FILENO);
			__chk_fail();
		}
		waitpid(child, &status, 0);
		reuse_stack();
		close(fds[1]);
		memset(&h, 0, sizeof h);
		speaker = child;
		hear(&h, fds[0], 20, 0);
		_exit(heard_as_expected(&h, PRESENT) ? 0 : 1);
	}
	report(end_of(test, 10) == 0,
	       "a vfork child, stderr a pipe its parent reads after reusing the "
	       "child's stack: the line whole");
}

/* The program's name with control characters, a newline among them: each
 * shown as '?', the line whole and one line. */
static void name_with_controls(void)
{
	static char name[] = "a\nb\tc\x7f" "d\r";
	char saved[sizeof line];
	size_t saved_len = line_len;
	struct heard h;
	int fds[2], end;
	pid_t child;
	if (pipe(fds) != 0)
		return;
	fflush(stdout);
	child = fork();
	if (child == 0) {
		dup2(fds[1], STDERR_FILENO);
		program_invocation_short_name = name;
		__chk_fail();
	}
	close(fds[1]);
	end = end_of(child, 10);
	memset(&h, 0, sizeof h);
	hear(&h, fds[0], 20, 0);
	close(fds[0]);
	memcpy(saved, line, sizeof line);
	line_len = (size_t)snprintf(line, sizeof line, "ssp: a?b?c?d?[");
	speaker = child;
	report(end == 128 + SIGABRT && heard_as_expected(&h, PRESENT),
	       "a program name of control characters, a newline among them: each shown as '?'");
	memcpy(line, saved, sizeof line);
	line_len = saved_len;
}

#ifndef AT_MINSIGSTKSZ
#define AT_MINSIGSTKSZ 51
#endif

/* A signal stack of a given size, in memory shared with the test so that it
 * can see how deep a child went, painted, with no access below it. */
enum { PAINT = 0xa5, OVERFLOWED = 1000 };
static unsigned char *alt_base; /* the lowest byte of the stack */
static size_t alt_size;
static volatile uintptr_t *handler_at; /* a local of the handler, shared */
static int alt_checked;

static void on_alt_stack(int sig)
{
	char buf[8];
	volatile char here = 0;
	(void)sig;
	*handler_at = (uintptr_t)&here;
	if (alt_checked)
		__snprintf_chk(buf, 16, 0, sizeof buf, "%s", "far too long");
	else
		snprintf(buf, sizeof buf, "%s", "far too long");
	_exit(buf[0] == 'f' ? 0 : 3);
}

/* Runs the call (checked: the failing __snprintf_chk; else the same
 * unchecked snprintf) in a SIGUSR1 handler on a signal stack of size bytes,
 * stderr a pipe; how it ended; what it wrote in *h; in *depth, how far
 * below the handler's local the stack was written. */
static size_t room; /* below the handler's local, in the last run */

static int on_signal_stack(size_t size, int checked, struct heard *h, size_t *depth)
{
	size_t page = (size_t)sysconf(_SC_PAGESIZE), mapped = (size + page - 1) / page * page + 2 * page;
	unsigned char *map = mmap(NULL, mapped, PROT_READ | PROT_WRITE,
	                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	int fds[2], end;
	size_t i;
	pid_t child;
	if (map == MAP_FAILED || pipe(fds) != 0)
		return -2;
	mprotect(map + page, page, PROT_NONE); /* below the stack */
	handler_at = (volatile uintptr_t *)map;
	*handler_at = 0;
	alt_base = map + mapped - size;
	alt_size = size;
	alt_checked = checked;
	/* The stack's bottom is where its size puts it, within a page: the
	 * slack below it down to the guard is painted too, and a write there is
	 * an overflow of the stack as a fault would be. */
	memset(map + 2 * page, PAINT, mapped - 2 * page);
	fflush(stdout);
	child = fork();
	if (child == 0) {
		stack_t ss = {0};
		struct sigaction sa;
		ss.ss_sp = alt_base;
		ss.ss_size = alt_size;
		dup2(fds[1], STDERR_FILENO);
		memset(&sa, 0, sizeof sa);
		sa.sa_handler = on_alt_stack;
		sa.sa_flags = SA_ONSTACK;
		if (sigaltstack(&ss, NULL) != 0 || sigaction(SIGUSR1, &sa, NULL) != 0)
			_exit(SKIPPED);
		raise(SIGUSR1);
		_exit(4);
	}
	close(fds[1]);
	end = end_of(child, 10);
	memset(h, 0, sizeof *h);
	hear(h, fds[0], 20, 0);
	close(fds[0]);
	for (i = 2 * page; i < mapped && map[i] == PAINT; ++i) {
	}
	*depth = *handler_at > (uintptr_t)(map + i) ? *handler_at - (uintptr_t)(map + i) : 0;
	room = *handler_at > (uintptr_t)alt_base ? *handler_at - (uintptr_t)alt_base : 0;
	munmap(map, mapped);
	return map + i < alt_base ? OVERFLOWED : end;
}

/* Whether h holds this child's one line for __snprintf_chk, with a
 * location. */
static int is_the_located_snprintf_line(const struct heard *h)
{
	static const char part[] = "]: __snprintf_chk caught a buffer overflow at /";
	size_t n = h->n;
#ifdef SSP_TEST_EMULATED
	const char *qemu = n > 0 ? memmem(h->got, n, "qemu: ", 6) : NULL;
	if (qemu != NULL)
		n = (size_t)(qemu - h->got);
#endif
	return !h->split && n > line_len && n <= 512 && memcmp(h->got, line, line_len) == 0 &&
	       memmem(h->got, n, part, sizeof part - 1) != NULL &&
	       n > sizeof line_end && memcmp(h->got + n - (sizeof line_end - 1), line_end, sizeof line_end - 1) == 0 &&
	       memchr(h->got, '\n', n - 1) == NULL;
}

/* A checked call failing in a signal handler on a small signal stack, of
 * sizes from the C library's MINSIGSTKSZ and the kernel's AT_MINSIGSTKSZ:
 * wherever the same unchecked call works there, it ends by SIGABRT with its
 * line, location included.  Also the depth both took below the handler. */
static void small_signal_stacks(void)
{
	const unsigned long at_min = getauxval(AT_MINSIGSTKSZ);
	const struct { const char *name; size_t size; } sizes[] = {
		{"MINSIGSTKSZ", MINSIGSTKSZ},
		{"MINSIGSTKSZ + 1 KiB", MINSIGSTKSZ + 1024},
		{"MINSIGSTKSZ + 2 KiB", MINSIGSTKSZ + 2048},
		{"AT_MINSIGSTKSZ + 2 KiB", at_min ? at_min + 2048 : 0},
		{"4 KiB", 4096},
		{"6 KiB", 6144},
		{"SIGSTKSZ", SIGSTKSZ},
	};
	size_t i;
	char what[200];
	for (i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
		struct heard h;
		size_t plain_depth, checked_depth;
		int plain, checked;
		if (sizes[i].size == 0) {
			printf("skipped: a signal stack of %s: no AT_MINSIGSTKSZ here\n", sizes[i].name);
			continue;
		}
		plain = on_signal_stack(sizes[i].size, 0, &h, &plain_depth);
		if (plain == SKIPPED || plain == -2) {
			printf("skipped: a signal stack of %s (%zu bytes): refused\n", sizes[i].name, sizes[i].size);
			continue;
		}
		if (plain != 0) {
			printf("skipped: a signal stack of %s (%zu bytes): the unchecked snprintf %s there\n",
			       sizes[i].name, sizes[i].size,
			       plain == OVERFLOWED ? "overflows it" : plain == 128 + SIGSEGV ? "faults" : "fails");
			continue;
		}
		checked = on_signal_stack(sizes[i].size, 1, &h, &checked_depth);
		snprintf(what, sizeof what,
		         "a failing checked call on a signal stack of %s (%zu bytes, %zu below the "
		         "handler), where snprintf works (%zu bytes deep): SIGABRT and its line (%zu bytes deep)",
		         sizes[i].name, sizes[i].size, room, plain_depth, checked_depth);
		report(checked == 128 + SIGABRT && is_the_located_snprintf_line(&h), what);
		if (checked != 128 + SIGABRT)
			printf("  ended %d (-1: hung, %d: overflowed the stack)\n", checked, OVERFLOWED);
	}
}

int main(int argc, char **argv)
{
	int trials = argc > 1 ? atoi(argv[1]) : 1000;
	line_len = (size_t)snprintf(line, sizeof line, "ssp: %s[",
	                            program_invocation_short_name);
	if (argc > 1 && strcmp(argv[1], "slow") == 0) {
		every_kind(1);
		printf("%d passed, %d failed\n", passed, failed);
		return failed > 0;
	}
	every_kind(0);
	name_with_controls();
	small_signal_stacks();
	vfork_child();
	vfork_child_on_a_pipe();
#ifdef SSP_TEST_EMULATED
	(void)system_log;
	printf("skipped: system log, under emulation\n");
#else
	system_log();
#endif
#ifdef SSP_TEST_EMULATED
	(void)trials;
	(void)racing;
	(void)writer_threads;
	(void)writer_processes;
	printf("skipped: racing writers, under emulation (the emulator's own report blocks)\n");
#else
	if (trials > 0) {
		racing("threads", writer_threads, trials);
		racing("processes", writer_processes, trials * 3 / 10);
	} else {
		printf("skipped: racing writers, none asked for\n");
	}
#endif
	printf("%d passed, %d failed\n", passed, failed);
	return failed > 0;
}
