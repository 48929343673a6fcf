# SPDX-License-Identifier: MIT
# 64-bit RISC-V Linux (va_list a plain pointer).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(ssp_triple riscv64-linux-gnu)
set(ssp_qemu qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
