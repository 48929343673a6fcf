# SPDX-License-Identifier: MIT
# 64-bit ARM Linux (AAPCS64: va_list a record passed by value).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ssp_triple aarch64-linux-gnu)
set(ssp_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
