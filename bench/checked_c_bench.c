/* SPDX-License-Identifier: MIT */
/*
 * checked_c_bench: __vsprintf_chk against bare vsnprintf, from C, for a C
 * library with no C++ library built for it (musl).  Each formatter runs
 * each format in repetitions interleaved at random; the table gives each
 * CPU time as a ratio to vsnprintf's: the ratio of the medians, +- the
 * coefficients of variation combined, * where that spread covers it.
 *
 *     checked_c_bench [REPETITIONS]     12 by default
 */
#include <ssp/stdio.h>

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Four wrappers share one signature, so each is timed through the same indirect call and the same
   variadic step. The main routine numbers every combination of format, formatter and repetition,
   shuffles the numbers, times a batch of calls for each and stores the result under the decoded
   combination. Statistics follow once all batches are done, and each row is divided by its entry
   0, the vsnprintf baseline. */
typedef int (*formatter)(char *, size_t, const char *, va_list);

static int bare(char *b, size_t n, const char *f, va_list ap) { return vsnprintf(b, n, f, ap); }
static int checked(char *b, size_t n, const char *f, va_list ap) { return __vsprintf_chk(b, 0, n, f, ap); }
/* SIZE_MAX stands for a destination of unknown size; n goes unused, so the buffer must be large
   enough by itself. */
static int unchecked(char *b, size_t n, const char *f, va_list ap) { (void)n; return __vsprintf_chk(b, 0, SIZE_MAX, f, ap); }
static int plain(char *b, size_t n, const char *f, va_list ap) { (void)n; return vsprintf(b, f, ap); }

/* The baseline must stay first: the ratio loops start at 1 and divide by entry 0. */
static const struct { const char *name; formatter call; } formatters[] = {
	{"vsnprintf", bare}, {"checked", checked}, {"unchecked", unchecked}, {"vsprintf", plain}};
enum { FORMATTERS = sizeof formatters / sizeof formatters[0], FORMATS = 5, MAX_REPS = 64 };
/* The order must match the cases in run(). */
static const char *const format_names[FORMATS] = {"\"\"", "%d", "log line", "long %s", "%.17g"};
/* Static storage is zeroed and main fills 1000 bytes, so the last one stays as the terminator. */
static char long_arg[1001];

static int call(formatter f, char *b, size_t n, const char *fmt, ...)
{
	va_list ap;
	int rv;
	va_start(ap, fmt);
	rv = f(b, n, fmt, ap);
	va_end(ap);
	return rv;
}

static int run(int format, formatter f, char *b, size_t n)
{
	switch (format) {
	case 0: return call(f, b, n, "");
	case 1: return call(f, b, n, "%d", 123456);
	case 2: return call(f, b, n, "%s:%d: %s: user=%s id=%u took %.3f ms", "server.c", 412,
	                    "warning", "alice", 40001u, 12.5);
	case 3: return call(f, b, n, "%s", long_arg);
	default: return call(f, b, n, "%.17g", 0.1);
	}
}

static double seconds(void)
{
	struct timespec t;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return t.tv_sec + t.tv_nsec / 1e9;
}

static int by_value(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
	static double times[FORMATS][FORMATTERS][MAX_REPS];
	static int order[FORMATS * FORMATTERS * MAX_REPS];
	int reps = argc > 1 ? atoi(argv[1]) : 12, n = 0, i, j, k;
	char buf[2048];
	volatile int sink = 0;
	/* The variance divides by reps - 1, hence at least 2; text that atoi reads as 0 also falls
	   back to 12. */
	if (reps < 2 || reps > MAX_REPS)
		reps = 12;
	memset(long_arg, 'x', sizeof long_arg - 1);
	for (i = 0; i < FORMATS * FORMATTERS * reps; ++i)
		order[n++] = i;
	/* The fixed seed repeats the same order on each run with the same C library. */
	srand(1);
	for (i = n - 1; i > 0; --i) { /* random interleaving */
		int r = rand() % (i + 1), t = order[i];
		order[i] = order[r];
		order[r] = t;
	}
	for (i = 0; i < n; ++i) {
		/* With 12 repetitions, 100 decodes to format 100 / 48 = 2, formatter 8 % 4 = 0 and
		   repetition 4. */
		int fmt = order[i] / (FORMATTERS * reps), f = order[i] / reps % FORMATTERS;
		long iterations = 20000;
		double start = seconds();
		for (k = 0; k < iterations; ++k)
			sink += run(fmt, formatters[f].call, buf, sizeof buf);
		times[fmt][f][order[i] % reps] = (seconds() - start) / iterations * 1e9;
	}
	printf("CPU time as a ratio to bare vsnprintf's, by format: median ratio +- spread\n"
	       "(the coefficients of variation combined); * marks a ratio the spread covers\n"
	       "(noise); %d repetitions interleaved at random:\n%-10s %14s", reps, "format",
	       "vsnprintf (ns)");
	for (j = 1; j < FORMATTERS; ++j)
		printf(" %16s", formatters[j].name);
	printf("\n");
	for (i = 0; i < FORMATS; ++i) {
		double median[FORMATTERS], cv[FORMATTERS];
		for (j = 0; j < FORMATTERS; ++j) {
			double mean = 0, var = 0;
			for (k = 0; k < reps; ++k)
				mean += times[i][j][k] / reps;
			for (k = 0; k < reps; ++k)
				var += (times[i][j][k] - mean) * (times[i][j][k] - mean) / (reps - 1);
			cv[j] = sqrt(var) / mean;
			qsort(times[i][j], (size_t)reps, sizeof(double), by_value);
			/* After sorting, 12 repetitions average entries 5 and 6. */
			median[j] = reps % 2 ? times[i][j][reps / 2]
			                     : (times[i][j][reps / 2 - 1] + times[i][j][reps / 2]) / 2;
		}
		printf("%-10s %14.1f", format_names[i], median[0]);
		for (j = 1; j < FORMATTERS; ++j) {
			double ratio = median[j] / median[0];
			/* Relative spreads add in quadrature: a ratio of 1.05 with 0.03 and 0.04 gives 1.05 *
			   0.05 = 0.0525, which covers the 0.05 distance from 1 and earns the star. */
			double spread = ratio * sqrt(cv[j] * cv[j] + cv[0] * cv[0]);
			char text[48];
			snprintf(text, sizeof text, "%.3f +- %.3f%s", ratio, spread,
			         fabs(ratio - 1) <= spread ? "*" : "");
			printf(" %16s", text);
		}
		printf("\n");
	}
	return sink == 42;
}
