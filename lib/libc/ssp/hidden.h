// SPDX-License-Identifier: MIT
// hidden.h: the names under which the library's routines call one another.
//
// What one routine calls of another is hidden, bound to the library's own
// definition when libssp.so or a program with libssp.a is linked: the call
// costs no PLT hop, and no other object can take it, neither the C
// library's routines of the same public names nor a program's own.
#ifndef SSP_HIDDEN_H
#define SSP_HIDDEN_H

#include <ssp/ssp.h>
#include <ssp/stdio.h>
#include <ssp/wchar.h>

// The checked routine that caught an overflow, for the failure line.
enum ssp_routine : unsigned char {
	SSP_NO_ROUTINE, // the program called __chk_fail itself
	SSP_SPRINTF_CHK,
	SSP_VSPRINTF_CHK,
	SSP_SNPRINTF_CHK,
	SSP_VSNPRINTF_CHK,
	SSP_SWPRINTF_CHK,
	SSP_VSWPRINTF_CHK,
};

extern "C" {
// Where a checked routine that caught an overflow ends: __chk_fail's own
// body, naming the routine and its call site, the return address it was
// entered with.  It never returns; its type lets a routine that has no
// frame left to keep jump to it in place of returning ("return
// __ssp_chk_fail_at(routine, nullptr);", compiled as a tail call), which then
// leaves that return address as the call's own: a null site.
int __ssp_chk_fail_at(ssp_routine routine, const void *site) noexcept
	__attribute__((__visibility__("hidden")));
}

// The public names are strong in libssp.so, where a weak one would lose to
// the C library's under LD_DYNAMIC_WEAK, and weak in libssp.a (built with
// SSP_WEAK_PUBLIC), so that a program linked with it may define one of them
// itself without a clash; the library still calls its own.
#ifdef SSP_WEAK_PUBLIC
#define SSP_PUBLIC extern "C" [[gnu::weak]]
#else
#define SSP_PUBLIC extern "C"
#endif

#endif
