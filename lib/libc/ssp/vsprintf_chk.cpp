// vsprintf_chk.cpp: __vsprintf_chk, vsprintf into a buffer of known capacity.

#include <ssp/stdio.h>

#include <ssp/ssp.h>

#include <limits.h>
#include <stdio.h>

__asm__(".ident \"$Id$\"");

extern "C" int __vsprintf_chk(char *buf, [[maybe_unused]] int flags,
                              size_t slen, const char *fmt,
                              va_list ap) noexcept
{
	// A capacity above INT_MAX is no bound for vsnprintf, which POSIX lets
	// refuse one (EOVERFLOW), as some C libraries do; and callers pass
	// (size_t)-1 when they cannot tell the size.  Such a capacity means
	// "unknown" and formats unchecked.  On 32-bit targets this is the top bit
	// of slen; where size_t is wider the bound stays INT_MAX all the same.
	if (slen > INT_MAX)
		return vsprintf(buf, fmt, ap);

	// rv is the length of the whole output, which with its NUL fits only
	// when rv < slen; vsnprintf has stopped at slen bytes either way.  A
	// negative rv is the formatter's error, and goes back as it came.
	int rv = vsnprintf(buf, slen, fmt, ap);
	if (rv >= 0 && static_cast<size_t>(rv) >= slen)
		__chk_fail();
	return rv;
}
