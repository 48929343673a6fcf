// SPDX-License-Identifier: MIT
// snprintf_chk_at.cpp: __ssp_snprintf_chk_at, the end of the headers'
// out-of-line snprintf overload (Clang's, which inlines no variadic
// function): __snprintf_chk's check on the overload's list, its failure
// named __snprintf_chk at the program's call site, which the overload gives.

#include "checked.h"

__asm__(".ident \"$Id$\"");

SSP_PUBLIC int __ssp_snprintf_chk_at(char *buf, size_t len, size_t slen,
                                     const char *fmt, va_list ap,
                                     const void *site) noexcept
{
	return CheckedVsnprintf<SSP_SNPRINTF_CHK, Site::kGiven>(buf, len, slen, fmt, ap, site);
}
