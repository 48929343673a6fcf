# SPDX-License-Identifier: MIT
# 32-bit x86 Linux (va_list a plain pointer).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ssp_triple i686-linux-gnu)
set(ssp_qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
