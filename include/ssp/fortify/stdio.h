/* SPDX-License-Identifier: MIT */
/*
 * <stdio.h> for fortifying a whole build: with this directory first on the
 * include path (-isystem PREFIX/include/ssp/fortify), a program's own
 * #include <stdio.h> gets the C library's <stdio.h>, as the program's
 * feature macros make it, and, when compiled with optimisation and
 * _FORTIFY_SOURCE of 1 or more, the routing of sprintf, vsprintf, snprintf
 * and vsnprintf to this library's checked forms.  Otherwise it adds nothing
 * at all.  (GCC alone reports #include_next as an extension under
 * -pedantic -Wsystem-headers, with no option that silences it.)
 */
/* A system header also where it is found by -I (the GCC specs do so when
 * preprocessing alone). */
_Pragma("GCC system_header")
#ifdef __clang__
_Pragma("clang diagnostic push")
_Pragma("clang diagnostic ignored \"-Wgnu-include-next\"")
#endif
/* (Indented: traditional C knows no such directive, says -Wtraditional.) */
 #include_next <stdio.h>
#ifdef __clang__
_Pragma("clang diagnostic pop")
#endif
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE + 0 > 0 && defined(__OPTIMIZE__)
#include "../bits/stdio.h"
#endif
