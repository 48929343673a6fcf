// SPDX-License-Identifier: MIT
// provenance.h: whether a routine that the test program calls is this
// library's, and not a routine of the same name elsewhere (the host's C
// library and sanitizer runtimes have their own).
//
// A program linked with libssp.so must reach the routine there; one linked
// with libssp.a holds the routine itself.
#ifndef SSP_TESTS_PROVENANCE_H
#define SSP_TESTS_PROVENANCE_H

#include <dlfcn.h>

#include <string>

inline std::string DefiningObject(const void *routine)
{
	Dl_info info;
	if (dladdr(routine, &info) == 0 || info.dli_fname == nullptr)
		return "(none)";
	return info.dli_fname;
}

inline bool IsThisLibrarys(const void *routine)
{
#if defined(SSP_TEST_LINKAGE_shared)
	const std::string object = DefiningObject(routine);
	const std::string::size_type slash = object.rfind('/');
	return object.compare(slash == std::string::npos ? 0 : slash + 1,
	                      std::string::npos, "libssp.so.1") == 0;
#else
	static const char here = 0;
	Dl_info mine, theirs;
	return dladdr(&here, &mine) != 0 && dladdr(routine, &theirs) != 0 &&
	       mine.dli_fbase == theirs.dli_fbase;
#endif
}

#define EXPECT_THIS_LIBRARYS(routine)                                      \
	EXPECT_TRUE(IsThisLibrarys(reinterpret_cast<const void *>(&routine))) \
		<< #routine " is defined in "                                     \
		<< DefiningObject(reinterpret_cast<const void *>(&routine))

#endif
