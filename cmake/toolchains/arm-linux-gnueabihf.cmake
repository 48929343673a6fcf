# SPDX-License-Identifier: MIT
# 32-bit ARM Linux, hard float (AAPCS: va_list a record of one pointer).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ssp_triple arm-linux-gnueabihf)
set(ssp_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
