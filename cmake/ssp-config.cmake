# SPDX-License-Identifier: MIT
# The ssp package: ssp::ssp (libssp.so), ssp::ssp_static (libssp.a), and
# ssp::fortify and ssp::fortify_static, which also put the fortifying
# <stdio.h> and <wchar.h> first on the include path.
include(${CMAKE_CURRENT_LIST_DIR}/ssp-targets.cmake)

# With link-time optimisation the calls of the checked routines are made
# after the linker has chosen its libraries: libssp.so is needed whatever
# --as-needed says, and libssp.a's routines are kept from the start.
# (A static-only installation has no ssp::ssp.)
if(TARGET ssp::ssp)
  set_property(TARGET ssp::ssp APPEND PROPERTY INTERFACE_LINK_OPTIONS
    "LINKER:--push-state,--no-as-needed,$<TARGET_FILE:ssp::ssp>,--pop-state")
endif()
set_property(TARGET ssp::ssp_static APPEND PROPERTY INTERFACE_LINK_OPTIONS
  "LINKER:-u,__sprintf_chk,-u,__vsprintf_chk,-u,__snprintf_chk,-u,__vsnprintf_chk,-u,__swprintf_chk,-u,__vswprintf_chk,-u,__ssp_sprintf_chk_at,-u,__ssp_snprintf_chk_at,-u,__ssp_swprintf_chk_at,-u,__chk_fail")
