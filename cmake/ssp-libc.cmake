# SPDX-License-Identifier: MIT
# The C library that a compiler builds against, from what its <stdio.h>
# defines: ssp_libc is set to glibc when ${ssp_libc_compiler}, given
# ${ssp_libc_flags}, defines __GLIBC__, to musl (which names itself by no
# macro) when it does not, and to unknown when it cannot preprocess.
separate_arguments(ssp_libc_flags UNIX_COMMAND "${ssp_libc_flags}")
execute_process(
  COMMAND ${ssp_libc_compiler} ${ssp_libc_flags} -E -dM -include stdio.h -x c /dev/null
  OUTPUT_VARIABLE ssp_libc_macros ERROR_QUIET RESULT_VARIABLE ssp_libc_status)
if(NOT ssp_libc_status EQUAL 0)
  set(ssp_libc unknown)
elseif(ssp_libc_macros MATCHES "#define __GLIBC__ ")
  set(ssp_libc glibc)
else()
  set(ssp_libc musl)
endif()
