// SPDX-License-Identifier: MIT
// swprintf_chk_at.cpp: __ssp_swprintf_chk_at, the end of the headers'
// out-of-line swprintf overload (Clang's, which inlines no variadic
// function): __swprintf_chk's check on the overload's list, its failure
// named __swprintf_chk at the program's call site, which the overload gives.

#include "checked.h"

__asm__(".ident \"$Id$\"");

SSP_PUBLIC int __ssp_swprintf_chk_at(wchar_t *buf, size_t len, size_t slen,
                                     const wchar_t *fmt, va_list ap,
                                     const void *site) noexcept
{
	return CheckedVswprintf<SSP_SWPRINTF_CHK, Site::kGiven>(buf, len, slen, fmt, ap, site);
}
