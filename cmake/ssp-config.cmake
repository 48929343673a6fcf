# The ssp package: ssp::ssp (libssp.so) and ssp::ssp_static (libssp.a).
include(${CMAKE_CURRENT_LIST_DIR}/ssp-targets.cmake)
