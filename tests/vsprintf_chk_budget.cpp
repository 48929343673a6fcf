// vsprintf_chk_budget.cpp: the calls whose instructions budget.sh counts
// under callgrind, one kind a run:
//
//   vsprintf_chk_budget checked|unchecked|bare empty|d
//
// checked calls __vsprintf_chk with a capacity that fits, unchecked with
// SIZE_MAX, bare calls vsnprintf itself; the format is "" or "%d".  Each call
// goes through a function of its own that takes the callee's arguments in
// the callee's order and only jumps on, so that its inclusive cost is what a
// caller pays for the whole call.

#include <ssp/stdio.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Out of line, of external linkage and never specialised, so that each call
// is made as written.
#if defined(__clang__)
#define AS_WRITTEN __attribute__((noinline))
#else
#define AS_WRITTEN __attribute__((noipa))
#endif

AS_WRITTEN int CallChecked(char *buf, int flags, std::size_t slen,
                           const char *fmt, va_list ap)
{
	return __vsprintf_chk(buf, flags, slen, fmt, ap);
}

AS_WRITTEN int CallBare(char *buf, std::size_t slen, const char *fmt,
                        va_list ap)
{
	return vsnprintf(buf, slen, fmt, ap);
}

namespace {

constexpr int kCalls = 10000;

int Run(bool bare, std::size_t slen, const char *fmt, ...)
{
	char buf[64];
	int total = 0;
	va_list ap;
	va_start(ap, fmt);
	for (int i = 0; i < kCalls; ++i) {
		va_list copy;
		va_copy(copy, ap);
		total += bare ? CallBare(buf, slen, fmt, copy)
		              : CallChecked(buf, 0, slen, fmt, copy);
		va_end(copy);
	}
	va_end(ap);
	return total;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: vsprintf_chk_budget "
		                     "checked|unchecked|bare empty|d\n");
		return 2;
	}
	const bool bare = !std::strcmp(argv[1], "bare");
	const std::size_t slen = !std::strcmp(argv[1], "unchecked") ? SIZE_MAX : 64;
	const char *fmt = !std::strcmp(argv[2], "d") ? "%d" : "";
	return Run(bare, slen, fmt, 12345) == (*fmt ? 5 * kCalls : 0) ? 0 : 1;
}
