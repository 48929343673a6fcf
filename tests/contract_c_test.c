/* SPDX-License-Identifier: MIT */
/*
 * contract_c_test: the six checked formatters from C, with the real C
 * library's formatters, into buffers that end against an inaccessible page; each overflow ends a child process, whose end and
 * buffer (shared memory) the parent reads.  Runs where GoogleTest cannot
 * (a C library without a C++ library built for it, such as musl).
 *
 *     contract_c_test      prints each case and "N passed, N failed"
 */
#include <ssp/ssp.h>
#include <ssp/stdio.h>
#include <ssp/wchar.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wchar.h>

static int passed, failed;

static void report(int ok, const char *what)
{
	printf("%s: %s\n", ok ? "ok" : "FAIL", what);
	if (ok)
		++passed;
	else
		++failed;
}

/* size bytes that end against an inaccessible page, filled with '~'. */
static char *guarded(size_t size)
{
	size_t page = (size_t)sysconf(_SC_PAGESIZE);
	size_t open = (size + page) / page * page;
	char *map = mmap(NULL, open + page, PROT_READ | PROT_WRITE,
	                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	if (map == MAP_FAILED || mprotect(map + open, page, PROT_NONE) != 0)
		return NULL;
	memset(map, '~', open);
	return map + open - size;
}

enum entry { SPRINTF, VSPRINTF, SNPRINTF, VSNPRINTF };
static const char *const names[] = {"__sprintf_chk", "__vsprintf_chk",
                                    "__snprintf_chk", "__vsnprintf_chk"};

static int call_v(enum entry e, char *buf, size_t len, size_t slen,
                  const char *fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = e == VSPRINTF ? __vsprintf_chk(buf, -1, slen, fmt, ap)
	                   : __vsnprintf_chk(buf, len, -1, slen, fmt, ap);
	va_end(ap);
	return rv;
}

static int call(enum entry e, char *buf, size_t len, size_t slen, const char *arg)
{
	switch (e) {
	case SPRINTF: return __sprintf_chk(buf, 1, slen, "%s", arg);
	case SNPRINTF: return __snprintf_chk(buf, len, 1, slen, "%s", arg);
	default: return call_v(e, buf, len, slen, "%s", arg);
	}
}

/* Runs the call in a child: its exit status, or 128 + the signal. */
static int in_child(enum entry e, char *buf, size_t len, size_t slen,
                    const char *arg, int *rv)
{
	int *shared = mmap(NULL, sizeof *shared, PROT_READ | PROT_WRITE,
	                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	int status;
	pid_t child = fork();
	if (child == 0) {
		dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
		*shared = call(e, buf, len, slen, arg);
		_exit(0);
	}
	waitpid(child, &status, 0);
	*rv = *shared;
	munmap(shared, sizeof *shared);
	return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

/* A case: the entry, the bound (snprintf family), the capacity, the string;
 * whether it ends in __chk_fail, and what the buffer then holds (a text and
 * its NUL; NULL: nothing written). */
static const struct {
	enum entry entry;
	size_t len, slen;
	const char *arg;
	int fails;
	const char *text;
} cases[] = {
	{SPRINTF, 0, 16, "hello, world", 0, "hello, world"},
	{SPRINTF, 0, 6, "hello", 0, "hello"},
	{SPRINTF, 0, 5, "hello", 1, "hell"},
	{SPRINTF, 0, 1, "", 0, ""},
	{SPRINTF, 0, 0, "", 1, NULL},
	{SPRINTF, 0, SIZE_MAX, "unchecked", 0, "unchecked"},
	{VSPRINTF, 0, 6, "hello", 0, "hello"},
	{VSPRINTF, 0, 5, "hello", 1, "hell"},
	{VSPRINTF, 0, 1, "x", 1, ""},
	{VSPRINTF, 0, 0, "hello", 1, NULL},
	{VSPRINTF, 0, INT_MAX, "checked", 0, "checked"},
	{VSPRINTF, 0, SIZE_MAX, "unchecked", 0, "unchecked"},
	{SNPRINTF, 16, 16, "hello", 0, "hello"},
	{SNPRINTF, 4, 16, "hello", 0, "hel"},
	{SNPRINTF, 5, 5, "hello", 0, "hell"},
	{SNPRINTF, 17, 16, "hi", 1, NULL},
	{SNPRINTF, 0, 0, "hello", 0, NULL},
	{SNPRINTF, 4, SIZE_MAX, "hello", 0, "hel"},
	{VSNPRINTF, 6, 6, "hello", 0, "hello"},
	{VSNPRINTF, 1, 1, "hello", 0, ""},
	{VSNPRINTF, 1, 0, "", 1, NULL},
	{VSNPRINTF, SIZE_MAX, 16, "hi", 1, NULL},
	{VSNPRINTF, 0, 16, "hello", 0, NULL},
};

static void contract(void)
{
	size_t i;
	for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
		const char *text = cases[i].text;
		size_t slen = cases[i].slen;
		/* Where slen is no real size, just what may be written. */
		size_t room = slen <= 4096 ? slen
		              : cases[i].entry >= SNPRINTF ? cases[i].len
		                                           : strlen(cases[i].arg) + 1;
		char *buf = guarded(room);
		char what[160], expected[64];
		int rv = 0, end, ok;
		memset(expected, '~', sizeof expected);
		if (text != NULL)
			memcpy(expected, text, strlen(text) + 1);
		end = in_child(cases[i].entry, buf, cases[i].len, slen, cases[i].arg, &rv);
		ok = cases[i].fails ? end == 128 + SIGABRT
		                    : end == 0 && rv == (int)strlen(cases[i].arg);
		ok = ok && memcmp(buf, expected, room < sizeof expected ? room : sizeof expected) == 0;
		snprintf(what, sizeof what, "%s len %zu slen %zu \"%s\": %s", names[cases[i].entry],
		         cases[i].len, slen, cases[i].arg, cases[i].fails ? "fails" : "fits");
		report(ok, what);
	}
}

/* The wide pair, each call against the C library's own vswprintf with the
 * same bound into a buffer of the same size: output, result and errno must
 * be its, as far as the bound fits the capacity; past that, the call ends
 * in __chk_fail with nothing written.  C libraries differ where the output
 * is cut at len (glibc and musl leave different text before their -1), and
 * musl's vswprintf reads a stack word it never wrote when the format has
 * positional arguments: every call here, checked or not, is made with the
 * stack below it zeroed first, so that the word is the same for both. */
enum wentry { SWPRINTF, VSWPRINTF, VSWPRINTF_UNCHECKED };
static const char *const wnames[] = {"__swprintf_chk", "__vswprintf_chk"};
static const wchar_t wide_text[] = L"wide";

__attribute__((noinline)) static void clear_stack(void)
{
	char pad[32768];
	memset(pad, 0, sizeof pad);
	__asm__ __volatile__("" : : "r"(pad) : "memory");
}

static int wide_v(enum wentry e, wchar_t *buf, size_t len, size_t slen,
                  const wchar_t *fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = e == VSWPRINTF ? __vswprintf_chk(buf, len, INT_MIN, slen, fmt, ap)
	                    : vswprintf(buf, len, fmt, ap);
	va_end(ap);
	return rv;
}

/* Runs the call, after clear_stack, in a child: its exit status, or 128 +
 * the signal; the result and errno through shared memory. */
static int wide_in_child(enum wentry e, wchar_t *buf, size_t len, size_t slen,
                         const wchar_t *fmt, const char *arg, int out[2])
{
	int *shared = mmap(NULL, 2 * sizeof *shared, PROT_READ | PROT_WRITE,
	                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	int status;
	pid_t child = fork();
	if (child == 0) {
		dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
		clear_stack();
		errno = 0;
		shared[0] = e == SWPRINTF
		            ? __swprintf_chk(buf, len, 1, slen, fmt, wide_text, arg, 42, (wint_t)L'c')
		            : wide_v(e, buf, len, slen, fmt, wide_text, arg, 42, (wint_t)L'c');
		shared[1] = errno;
		_exit(0);
	}
	waitpid(child, &status, 0);
	memcpy(out, shared, 2 * sizeof *shared);
	munmap(shared, 2 * sizeof *shared);
	return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

/* The arguments are always the wide string "wide", the case's narrow
 * string, 42 and L'c', of which each format takes a prefix, or all four by
 * position.  Capacities in wide characters; kUnknown is the size a caller
 * that knows none passes, kLargest the largest one that an object can
 * have. */
#define kUnknown (SIZE_MAX / sizeof(wchar_t))
#define kLargest ((size_t)PTRDIFF_MAX / sizeof(wchar_t))
static const struct {
	const wchar_t *fmt;
	const char *arg;
	size_t len, slen;
	int fails;
} wide_cases[] = {
	{L"%ls|%s|%d|%lc", "narrow", 32, 32, 0},
	{L"%10ls|%-8s|%+5d|%3lc", "narrow", 40, 40, 0},
	{L"%.2ls|%.3s|%.4d", "narrow", 16, 16, 0},
	{L"%4$lc %3$d %2$s %1$ls", "narrow", 32, 32, 0},
	{L"%2$.3s%1$5ls%4$lc%3$x", "narrow", 24, 24, 0},
	{L"%ls%s", "narrow", 11, 11, 0},        /* output and NUL fill len */
	{L"%ls%s", "narrow", 10, 10, 0},        /* one short: cut, negative */
	{L"%4$lc %3$d %2$s %1$ls", "narrow", 8, 8, 0},
	{L"%ls", "", 5, 5, 0},
	{L"%ls", "", 0, 0, 0},                  /* len 0: nothing written */
	{L"%ls", "", 0, 4, 0},
	{L"%s", "\xff", 8, 8, 0},               /* a byte the C locale may refuse */
	{L"%ls%s", "narrow", 17, 16, 1},        /* len = slen + 1 */
	{L"%ls", "", 1, 0, 1},
	{L"%ls", "", SIZE_MAX, 16, 1},
	{L"%ls", "", kLargest + 1, kLargest, 1}, /* the largest known capacity */
	{L"%ls|%s", "narrow", 32, kUnknown, 0},  /* unknown: unchecked */
	{L"%ls|%s", "narrow", kUnknown, kUnknown, 0},
	{L"%ls|%s", "narrow", SIZE_MAX, kLargest + 1, 0},
	{L"%ls|%s", "narrow", SIZE_MAX, SIZE_MAX, 0},
};

static void wide_contract(void)
{
	size_t i;
	int e;
	for (i = 0; i < sizeof wide_cases / sizeof wide_cases[0]; ++i) {
		for (e = SWPRINTF; e <= VSWPRINTF; ++e) {
			size_t len = wide_cases[i].len, slen = wide_cases[i].slen;
			/* Where slen is no real size, just what may be written. */
			size_t room = slen <= 64 ? slen : len <= 64 ? len : 64;
			size_t bytes = room * sizeof(wchar_t);
			wchar_t *buf = (wchar_t *)(void *)guarded(bytes);
			wchar_t *ref = (wchar_t *)(void *)guarded(bytes);
			int got[2], want[2] = {0, 0}, end, ok;
			char what[200];
			if (buf == NULL || ref == NULL) {
				report(0, "mapping the buffers");
				return;
			}
			end = wide_in_child((enum wentry)e, buf, len, slen, wide_cases[i].fmt,
			                    wide_cases[i].arg, got);
			if (wide_cases[i].fails) {
				ok = end == 128 + SIGABRT;
				memset(ref, '~', bytes);
			} else {
				ok = end == 0 &&
				     wide_in_child(VSWPRINTF_UNCHECKED, ref, len, slen, wide_cases[i].fmt,
				                   wide_cases[i].arg, want) == 0 &&
				     got[0] == want[0] && got[1] == want[1];
			}
			ok = ok && memcmp(buf, ref, bytes) == 0;
			snprintf(what, sizeof what, "%s \"%ls\" len %zu slen %zu: %s (%d, errno %d)",
			         wnames[e], wide_cases[i].fmt, len, slen,
			         wide_cases[i].fails ? "fails" : "as vswprintf", got[0], got[1]);
			report(ok, what);
		}
	}
}

/* A conversion that fails passes its result and errno through. */
static void negative(void)
{
	static const wchar_t euro[] = {0x20AC, 0};
	char buf[32], what[96];
	int e;
	for (e = SPRINTF; e <= VSNPRINTF; ++e) {
		int rv;
		errno = 0;
		switch (e) {
		case SPRINTF: rv = __sprintf_chk(buf, 0, sizeof buf, "%ls", euro); break;
		case SNPRINTF: rv = __snprintf_chk(buf, 8, 0, sizeof buf, "%ls", euro); break;
		default: rv = call_v((enum entry)e, buf, 8, sizeof buf, "%ls", euro);
		}
		snprintf(what, sizeof what, "%s passes a failed conversion through", names[e]);
		report(rv < 0 && errno == EILSEQ, what);
	}
}

/* A known capacity above INT_MAX, where size_t is wider: the output is the
 * unchecked formatter's, bytes and result, and nothing is written past it.
 * (A C library whose vsnprintf refuses such a size, as musl's does, has
 * these formatted by its vsprintf, which stops at INT_MAX bytes.)  The
 * buffers are mapped, not touched, beyond the output. */
static void large_capacity(void)
{
	static const size_t sizes[] = {(size_t)INT_MAX + 1, (size_t)3 << 30};
	size_t i;
	int e;
	if (sizeof(size_t) <= 4) {
		printf("skipped: capacities above INT_MAX are unknown where size_t has 32 bits\n");
		return;
	}
	for (i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
		char *buf = mmap(NULL, sizes[i], PROT_READ | PROT_WRITE,
		                 MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
		if (buf == MAP_FAILED) {
			printf("skipped: no room to map %zu bytes\n", sizes[i]);
			continue;
		}
		for (e = SPRINTF; e <= VSNPRINTF; ++e) {
			char what[96];
			int rv = 0, end;
			memset(buf, '~', 16);
			end = in_child((enum entry)e, buf, 16, sizes[i], "as unchecked", &rv);
			snprintf(what, sizeof what, "%s slen %zu formats as unchecked",
			         names[e], sizes[i]);
			report(end == 0 && rv == 12 && memcmp(buf, "as unchecked\0~", 14) == 0, what);
		}
		munmap(buf, sizes[i]);
	}
}

/* Each routine that a call reaches is this library's: libssp.so.1's as the
 * dynamic linker binds it (the C library has routines of the same names),
 * or, linked with libssp.a, the program's own. */
static void provenance(void)
{
	static const char *const routines[] = {"__sprintf_chk", "__vsprintf_chk",
	                                       "__snprintf_chk", "__vsnprintf_chk",
	                                       "__swprintf_chk", "__vswprintf_chk",
	                                       "__chk_fail"};
#ifndef SSP_TEST_LINKAGE_shared
	void *const linked[] = {(void *)__sprintf_chk, (void *)__vsprintf_chk,
	                        (void *)__snprintf_chk, (void *)__vsnprintf_chk,
	                        (void *)__swprintf_chk, (void *)__vswprintf_chk,
	                        (void *)__chk_fail};
	Dl_info self;
	dladdr((void *)provenance, &self);
#endif
	size_t i;
	for (i = 0; i < sizeof routines / sizeof routines[0]; ++i) {
		char what[96];
		Dl_info info;
#ifdef SSP_TEST_LINKAGE_shared
		const char *object;
		int ok = dladdr(dlsym(RTLD_DEFAULT, routines[i]), &info) != 0;
		object = ok ? strrchr(info.dli_fname, '/') : NULL;
		ok = ok && strcmp(object ? object + 1 : info.dli_fname, "libssp.so.1") == 0;
#else
		int ok = dladdr(linked[i], &info) != 0 && info.dli_fbase == self.dli_fbase;
#endif
		snprintf(what, sizeof what, "%s is this library's", routines[i]);
		report(ok, what);
	}
}

int main(void)
{
	contract();
	wide_contract();
	negative();
	large_capacity();
	provenance();
	printf("%d passed, %d failed\n", passed, failed);
	return failed > 0;
}
