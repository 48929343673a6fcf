# SPDX-License-Identifier: MIT
# 32-bit big-endian MIPS Linux, o32 (va_list a plain pointer).
set(CMAKE_SYSTEM_PROCESSOR mips)
set(ssp_triple mips-linux-gnu)
set(ssp_qemu qemu-mips)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
