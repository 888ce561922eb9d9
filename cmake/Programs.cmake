# SPDX-License-Identifier: MIT
# What every program of jiami installs, and the check that every target has jiami's warnings.

# The release date: the first entry of CHANGELOG.md, which must be this version ("## 1.0.0 -
# 2026-12-20"). The man pages, the AppStream release and the Debian changelog carry it.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md JIAMI_CHANGELOG_ENTRY REGEX "^## " LIMIT_COUNT 1)
if(NOT JIAMI_CHANGELOG_ENTRY MATCHES "^## ([^ ]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md: the first entry must read '## <version> - <YYYY-MM-DD>', "
                        "found '${JIAMI_CHANGELOG_ENTRY}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "CHANGELOG.md: the first entry is ${CMAKE_MATCH_1}, the project is "
                        "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(JIAMI_RELEASE_DATE ${CMAKE_MATCH_2})
# As seconds since 1970, so that generated files say the release date, not the build date.
execute_process(COMMAND date -u -d "${JIAMI_RELEASE_DATE}" +%s
                OUTPUT_VARIABLE JIAMI_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

option(JIAMI_MAN "Make the man pages from the programs' --help with help2man" ON)
if(JIAMI_MAN)
    find_program(JIAMI_HELP2MAN help2man REQUIRED)
endif()

# jiami_install_program(<target> SUMMARY <text> [MAN_INCLUDE <file.h2m>]
#                       [DESKTOP <entry.desktop> ICONS <icon.svg> <icon.png>
#                        METAINFO <metainfo.xml.in>])
# Installs the program to bin/ and its man page <target>(1), made by help2man from its --help
# and --version (so the program must answer both without a display), SUMMARY being the page's
# one-line description and MAN_INCLUDE help2man's include file with the sections --help does
# not give (FILES, SEE ALSO): named from the calling folder, or absolute for a file the build
# makes (with a custom command in the same folder). A desktop program adds its desktop entry,
# its icon (scalable SVG, 128x128 PNG) and its AppStream metainfo, configured with
# @PROJECT_VERSION@ and @JIAMI_RELEASE_DATE@, and goes into the package jiami; any other
# program goes into jiami-cli. Files are named from the calling folder.
function(jiami_install_program target)
    cmake_parse_arguments(ARG "" "SUMMARY;MAN_INCLUDE;DESKTOP;METAINFO" "ICONS" ${ARGN})
    if(NOT ARG_SUMMARY OR ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "jiami_install_program(${target}): needs SUMMARY, takes "
                            "MAN_INCLUDE, DESKTOP, ICONS and METAINFO "
                            "(unknown: ${ARG_UNPARSED_ARGUMENTS})")
    endif()
    # A desktop program goes into the package jiami, any other into jiami-cli (cmake/Packaging.cmake).
    set(component cli)
    if(ARG_DESKTOP)
        set(component desktop)
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})

    if(JIAMI_MAN)
        set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
        set(include "")
        if(ARG_MAN_INCLUDE)
            get_filename_component(include ${ARG_MAN_INCLUDE} ABSOLUTE
                                   BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        endif()
        # The help texts hold Chinese: help2man reads and writes them as UTF-8.
        add_custom_command(
            OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${JIAMI_RELEASE_EPOCH}
                    ${JIAMI_HELP2MAN} --no-info --locale=C.UTF-8 --section=1
                    --name=${ARG_SUMMARY} "$<$<BOOL:${include}>:--include=${include}>"
                    --output=${page} $<TARGET_FILE:${target}>
            COMMAND gzip -9nf ${page}
            DEPENDS ${target} ${include}
            COMMENT "Making the man page ${target}(1)"
            VERBATIM)
        add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
        install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endif()

    if(ARG_DESKTOP)
        list(LENGTH ARG_ICONS icons)
        if(NOT icons EQUAL 2 OR NOT ARG_METAINFO)
            message(FATAL_ERROR "jiami_install_program(${target}): a desktop program needs "
                                "ICONS <icon.svg> <icon.png> and METAINFO")
        endif()
        list(GET ARG_ICONS 0 svg)
        list(GET ARG_ICONS 1 png)
        install(FILES ${ARG_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
                COMPONENT ${component})
        install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
                COMPONENT ${component})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
                COMPONENT ${component})
        string(REGEX REPLACE "\\.in$" "" metainfo ${ARG_METAINFO})
        configure_file(${ARG_METAINFO} ${CMAKE_CURRENT_BINARY_DIR}/${metainfo} @ONLY)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${metainfo}
                DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${component})
    elseif(ARG_ICONS OR ARG_METAINFO)
        message(FATAL_ERROR "jiami_install_program(${target}): ICONS and METAINFO need DESKTOP")
    endif()
endfunction()

# Fails the configure step when a target built in `dir` or below does not link jiami_warnings,
# so that a new library or program cannot slip in without the project's warnings.
function(jiami_check_warnings dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            get_target_property(libraries ${target} LINK_LIBRARIES)
            if(NOT "jiami_warnings" IN_LIST libraries)
                message(FATAL_ERROR "${target} (${dir}) is built without jiami's warnings: add "
                                    "target_link_libraries(${target} PRIVATE jiami_warnings)")
            endif()
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        jiami_check_warnings(${subdir})
    endforeach()
endfunction()
