# SPDX-License-Identifier: MIT
# musl, Debian's second C library (packages musl, musl-dev, musl-tools), on
# this machine's architecture: C through musl-gcc, and the library's own
# sources, which need no C++ library, through g++ with musl-gcc's specs.
# Nothing is linked with g++, so the compiler checks only compile.
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT
  "-specs=/usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-musl/musl-gcc.specs")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Installed beside the host's glibc build: lib/ARCH-linux-musl, ssp-musl,
# and the headers in include/ARCH-linux-musl, where musl-gcc looks first.
set(SSP_SECOND_LIBC ON CACHE BOOL "Install beside a build for the host's C library")
