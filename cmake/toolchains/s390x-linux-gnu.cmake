# SPDX-License-Identifier: MIT
# 64-bit big-endian s390x Linux (va_list an array of a record).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ssp_triple s390x-linux-gnu)
set(ssp_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
