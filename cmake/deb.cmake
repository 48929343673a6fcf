# SPDX-License-Identifier: MIT
# Debian packages, made by CPack from a build configured with
# -DSSP_PACKAGE_DEB=ON -DCMAKE_INSTALL_PREFIX=/usr (cpack -G DEB):
#  - libssp1: the shared library, with its shlibs and symbols;
#  - libssp-dev: the headers, libssp.a, the libssp.so link, the pkg-config
#    files, the CMake package, the specs and configuration files and the
#    manual pages.
# Each has its copyright file, the changelog and a Debian changelog of its
# own, compressed.  The maintainer is the packager's to set.
set(SSP_DEB_MAINTAINER "The libssp authors <libssp@example.org>" CACHE STRING
  "Maintainer of the Debian packages")
set(ssp_deb_release 1)
file(WRITE ${PROJECT_BINARY_DIR}/deb/changelog.Debian
  "libssp (${PROJECT_VERSION}-${ssp_deb_release}) unstable; urgency=medium\n\n"
  "  * libssp ${PROJECT_VERSION}.\n\n"
  " -- ${SSP_DEB_MAINTAINER}  Wed, 23 Dec 2026 00:00:00 +0000\n")
foreach(log CHANGELOG.md:changelog deb/changelog.Debian:changelog.Debian)
  string(REPLACE ":" ";" log ${log})
  list(GET log 0 from)
  list(GET log 1 to)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${from})
    set(from ${PROJECT_BINARY_DIR}/${from})
  else()
    set(from ${PROJECT_SOURCE_DIR}/${from})
  endif()
  execute_process(COMMAND gzip -n -9 -c ${from}
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/deb/${to}.gz)
endforeach()
foreach(component Runtime Development)
  set(package libssp${PROJECT_VERSION_MAJOR})
  if(component STREQUAL Development)
    set(package libssp-dev)
  endif()
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    RENAME copyright COMPONENT ${component})
  install(FILES ${PROJECT_BINARY_DIR}/deb/changelog.gz
    ${PROJECT_BINARY_DIR}/deb/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# ldconfig runs by trigger, not from maintainer scripts; shlibs and symbols
# say which package and version a program linked with it needs.
file(WRITE ${PROJECT_BINARY_DIR}/deb/triggers "activate-noawait ldconfig\n")
file(WRITE ${PROJECT_BINARY_DIR}/deb/shlibs
  "libssp ${PROJECT_VERSION_MAJOR} libssp${PROJECT_VERSION_MAJOR} (>= 1.2.0)\n")
file(WRITE ${PROJECT_BINARY_DIR}/deb/symbols
  "libssp.so.${PROJECT_VERSION_MAJOR} libssp${PROJECT_VERSION_MAJOR} #MINVER#\n"
  " LIBSSP_1.0@LIBSSP_1.0 1.1.0\n"
  " LIBSSP_1.1@LIBSSP_1.1 1.1.0\n"
  " LIBSSP_1.2@LIBSSP_1.2 1.2.0\n"
  " __chk_fail@LIBSSP_1.0 1.1.0\n"
  " __snprintf_chk@LIBSSP_1.0 1.1.0\n"
  " __sprintf_chk@LIBSSP_1.0 1.1.0\n"
  " __ssp_snprintf_chk_at@LIBSSP_1.2 1.2.0\n"
  " __ssp_sprintf_chk_at@LIBSSP_1.2 1.2.0\n"
  " __ssp_swprintf_chk_at@LIBSSP_1.2 1.2.0\n"
  " __swprintf_chk@LIBSSP_1.1 1.1.0\n"
  " __vsnprintf_chk@LIBSSP_1.0 1.1.0\n"
  " __vsprintf_chk@LIBSSP_1.0 1.1.0\n"
  " __vswprintf_chk@LIBSSP_1.1 1.1.0\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME libssp)
set(CPACK_PACKAGE_VENDOR "The libssp authors")
set(CPACK_PACKAGE_CONTACT "${SSP_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ssp_deb_release})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libssp${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "The shared library: the checked forms of
sprintf, vsprintf, snprintf, vsnprintf, swprintf and vswprintf that fortified
programs call, and __chk_fail, for C libraries that fortify nothing
themselves.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb/triggers
  ${PROJECT_BINARY_DIR}/deb/shlibs ${PROJECT_BINARY_DIR}/deb/symbols)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libssp-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libssp${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}-${ssp_deb_release})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "The development files: headers, including
a fortifying <stdio.h> and <wchar.h> directory for whole builds, the static
library, pkg-config files, the CMake package, GCC specs, a Clang
configuration file and manual pages.")
include(CPack)
