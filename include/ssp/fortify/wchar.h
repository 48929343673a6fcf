/* SPDX-License-Identifier: MIT */
/*
 * <wchar.h> for fortifying a whole build, as this directory's <stdio.h> is:
 * the C library's <wchar.h>, as the program's feature macros make it, and,
 * when compiled with optimisation and _FORTIFY_SOURCE of 1 or more, the
 * routing of swprintf and vswprintf to this library's checked forms.
 * Otherwise it adds nothing at all.
 */
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-include-next"
#endif
#include_next <wchar.h>
#ifdef __clang__
#pragma clang diagnostic pop
#endif
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0 && defined(__OPTIMIZE__)
#include "../bits/wchar.h"
#endif
