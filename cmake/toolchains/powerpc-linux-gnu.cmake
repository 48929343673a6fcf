# SPDX-License-Identifier: MIT
# 32-bit big-endian PowerPC Linux (System V ABI), the routines' own platform.
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(ssp_triple powerpc-linux-gnu)
set(ssp_qemu qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
