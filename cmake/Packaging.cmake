# SPDX-License-Identifier: MIT
# The Debian package. In a configured and built folder, `cpack -G DEB` makes
# jiami_<version>_<arch>.deb with what `cmake --install` installs under /usr, its Depends
# computed from the binaries by dpkg-shlibdeps plus the font the window asks for. Binaries are
# stripped; their debug info (from a build with -g, such as RelWithDebInfo or a packager's
# flags) is kept apart in <build>/debug/usr/lib/debug/.build-id/, where gdb looks for it.
# Programs add themselves with jiami_install_program (cmake/Programs.cmake); nothing here names
# them.

set(JIAMI_PACKAGE_MAINTAINER "The jiami developers <jiami@jiami.invalid>"
    CACHE STRING "The package's Maintainer: a name and a mail address")

# What Debian wants beside every package in /usr/share/doc/<package>: the licence in its
# machine-readable form and the package's own change log, compressed without a time stamp. The
# package's version has no Debian revision (upstream makes it), so Debian calls it native and
# its change log is changelog.gz, not changelog.Debian.gz.
execute_process(COMMAND date -u -R -d "${JIAMI_RELEASE_DATE}"
                OUTPUT_VARIABLE JIAMI_RELEASE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
               ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The jiami developers")
set(CPACK_PACKAGE_CONTACT ${JIAMI_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demonstration of a home-made 64-bit block cipher on GBK text")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "jiami shows a block cipher at work on Chinese text files in the GBK encoding.
Each 8-byte block is an 8x8 bit matrix; a round substitutes its eight
bit-columns through a two-layer threshold network over +-1 values, then
permutes the 64 bits; a block gets 1 to 10 rounds, chosen by its position in
the file.
.
The desktop program jiami has a text area and the buttons Open, Encrypt,
Decrypt and Exit; the command-line tool jiami-cli encrypts and decrypts files
and pipes of any size on all cores.
.
This is a demonstration cipher for students and teachers, not a secure one.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(JIAMI_UI)
    # The window asks for a Song (Ming) face whose Latin letters are half as wide as a Chinese
    # character: AR PL UMing.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming")
endif()
# The binaries are stripped, their debug info kept apart in <build>/debug (cmake/SplitDebugInfo.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake)
set(CPACK_JIAMI_DEBUG_DIRECTORY ${PROJECT_BINARY_DIR}/debug)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
