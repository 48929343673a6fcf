// SPDX-License-Identifier: MIT
// sprintf_chk_at.cpp: __ssp_sprintf_chk_at, the end of the headers'
// out-of-line sprintf overload (Clang's, which inlines no variadic
// function): __sprintf_chk's check on the overload's list, its failure
// named __sprintf_chk at the program's call site, which the overload gives.

#include "checked.h"

__asm__(".ident \"$Id$\"");

SSP_PUBLIC int __ssp_sprintf_chk_at(char *buf, size_t slen, const char *fmt,
                                    va_list ap, const void *site) noexcept
{
	return CheckedVsprintf<SSP_SPRINTF_CHK, Site::kGiven>(buf, slen, fmt, ap, site);
}
