# SPDX-License-Identifier: MIT
# The Debian packages, two from one build, so that a shell user installs the command line
# without a desktop. In a configured and built folder, `cpack -G DEB` makes
#   jiami-cli_<version>_<arch>.deb  the command-line tool alone: its binary, man page and shell
#                                   completions; no Qt, no font
#   jiami_<version>_<arch>.deb      the window and the lab: their binaries, desktop entries,
#                                   icons, AppStream metainfo and man pages; Depends on the font
# with what `cmake --install` installs under /usr, each package's Depends computed from its
# binaries by dpkg-shlibdeps. Binaries are stripped; their debug info (from a build with -g, such
# as RelWithDebInfo or a packager's flags) is kept apart in <build>/debug/usr/lib/debug/.build-id/,
# where gdb looks for it. Programs add themselves with jiami_install_program
# (cmake/Programs.cmake), which puts a desktop program into jiami and any other into jiami-cli;
# nothing here names them. scripts/package makes the packages reproducible and checks them.

set(JIAMI_PACKAGE_MAINTAINER "The jiami developers <jiami@jiami.invalid>"
    CACHE STRING "The package's Maintainer: a name and a mail address")
set(JIAMI_HOMEPAGE "https://github.com/jiami/jiami")

# The Debian change log, made from CHANGELOG.md: an entry per version with all of its text,
# each paragraph and list item a "*" item, dated by its release date.
function(jiami_debian_changelog source output)
    # Lines as a list: the text's own semicolons stand aside meanwhile.
    file(READ ${source} all)
    string(REPLACE ";" "<semicolon>" all "${all}")
    string(REPLACE "\n" ";" lines "${all}")
    set(text "")
    set(version "")
    set(item "")
    # Flushes the item being gathered, wrapped within 80 columns as dch does ("  * ", then
    # continuation lines indented by 4); lengths count bytes, so Chinese lines come out shorter.
    macro(flush_item)
        if(NOT item STREQUAL "")
            string(REGEX REPLACE "^- " "" item "${item}")
            string(REPLACE " " ";" words "${item}")
            set(wrapped "  *")
            set(column 3)
            foreach(word IN LISTS words)
                string(LENGTH "${word}" length)
                math(EXPR end "${column} + 1 + ${length}")
                if(end GREATER 79 AND column GREATER 4)
                    string(APPEND wrapped "\n    ${word}")
                    math(EXPR column "4 + ${length}")
                else()
                    string(APPEND wrapped " ${word}")
                    set(column ${end})
                endif()
            endforeach()
            string(APPEND text "${wrapped}\n")
            set(item "")
        endif()
    endmacro()
    macro(flush_entry)
        flush_item()
        if(NOT version STREQUAL "")
            execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE rfc2822
                            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            string(APPEND text "\n -- ${JIAMI_PACKAGE_MAINTAINER}  ${rfc2822}\n\n")
        endif()
    endmacro()
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ([^ ]+) - ([0-9-]+)$")
            flush_entry()
            set(version ${CMAKE_MATCH_1})
            set(date ${CMAKE_MATCH_2})
            string(APPEND text "jiami (${version}) unstable; urgency=medium\n\n")
        elseif(version STREQUAL "" OR line MATCHES "^#")
            continue()
        elseif(line STREQUAL "")
            flush_item()
        elseif(line MATCHES "^- ")
            flush_item()
            set(item "${line}")
        elseif(item STREQUAL "")
            set(item "${line}")
        else()
            string(STRIP "${line}" line)
            string(APPEND item " ${line}")
        endif()
    endforeach()
    flush_entry()
    string(STRIP "${text}" text)
    string(REPLACE "<semicolon>" ";" text "${text}")
    file(WRITE ${output} "${text}\n")
endfunction()
jiami_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/packaging/changelog)
execute_process(COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)

# What Debian wants beside every package in /usr/share/doc/<package>: the licence in its
# machine-readable form and the package's own change log, compressed without a time stamp; and
# the README. The version has no Debian revision (upstream makes the packages), so Debian calls
# them native and the change log is changelog.gz, not changelog.Debian.gz.
foreach(component IN ITEMS cli desktop)
    set(package jiami)
    if(component STREQUAL "cli")
        set(package jiami-cli)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
                  ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                  ${PROJECT_SOURCE_DIR}/README.md
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The jiami developers")
set(CPACK_PACKAGE_CONTACT ${JIAMI_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# Each package's summary is the first line of its component's description; an empty project
# summary keeps CPack from putting its own before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(JIAMI_UI)
    list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${JIAMI_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(jiami_about
    "jiami shows a block cipher at work on Chinese text files in the GBK encoding.
Each 8-byte block is an 8x8 bit matrix; a round substitutes its eight
bit-columns through a two-layer threshold network over +-1 values, then
permutes the 64 bits; a block gets 1 to 10 rounds, chosen by its position in
the file.
.
It has three programs: the desktop program jiami, with a text area and the
buttons Open, Encrypt, Decrypt and Exit; the cipher lab jiami-lab, which shows
one block round by round; and the command-line tool jiami-cli, which encrypts
and decrypts files and pipes of any size on all cores.")
set(jiami_warning "This is a demonstration cipher for students and teachers, not a secure one.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME jiami-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "command-line tool for a home-made 64-bit block cipher on GBK text
${jiami_about}
.
This package holds jiami-cli alone, with its man page and shell completion
for bash, zsh and fish; it needs no desktop. The package jiami holds the
window and the lab.
.
${jiami_warning}")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME jiami)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION education)
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
    "demonstration of a home-made 64-bit block cipher on GBK text
${jiami_about}
.
This package holds the window jiami and the lab jiami-lab, with their desktop
entries, icons, AppStream metainfo and man pages. The package jiami-cli holds
the command-line tool.
.
${jiami_warning}")
# The window asks for a Song (Ming) face whose Latin letters are half as wide as a Chinese
# character: AR PL UMing.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "fonts-arphic-uming")
# Qt's own dialogs (files, messages) in the user's language; in English without it.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "qt6-translations-l10n")

# The binaries are stripped, their debug info kept apart in <build>/debug (cmake/SplitDebugInfo.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake)
set(CPACK_JIAMI_DEBUG_DIRECTORY ${PROJECT_BINARY_DIR}/debug)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
