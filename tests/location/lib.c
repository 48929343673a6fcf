/* SPDX-License-Identifier: MIT */
/* lib.c: the overflows, in a shared library. */
#include "overflow.h"

int lib_overflow(const char *routine) { return overflow(routine); }
