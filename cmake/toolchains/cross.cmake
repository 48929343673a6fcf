# SPDX-License-Identifier: MIT
# Linux on another architecture, with Debian's cross compiler
# (g++-TRIPLE) and qemu-user to run what it builds.  Each target's toolchain
# file sets ssp_triple, ssp_qemu and CMAKE_SYSTEM_PROCESSOR, then includes
# this one.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${ssp_triple}-gcc)
set(CMAKE_CXX_COMPILER ${ssp_triple}-g++)

set(ssp_sysroot /usr/${ssp_triple})
set(CMAKE_FIND_ROOT_PATH ${ssp_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The guest's libraries come from the sysroot alone: its dynamic linker
# would otherwise read the host's /etc/ld.so.cache, which can name host
# libraries of the same word size (i386 on x86-64).
set(CMAKE_CROSSCOMPILING_EMULATOR ${ssp_qemu} -L ${ssp_sysroot}
  -E LD_LIBRARY_PATH=${ssp_sysroot}/lib)
