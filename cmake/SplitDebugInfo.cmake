# SPDX-License-Identifier: MIT
# Run by cpack once it has installed jiami into its staging folder, before it packs it: strips
# every ELF file there and keeps what stripping takes apart, as Debian's debug files are kept,
# in ${CPACK_JIAMI_DEBUG_DIRECTORY}/usr/lib/debug/.build-id/<xx>/<rest of the build id>.debug,
# the stripped file naming it in its .gnu_debuglink. Copied into / (or named to gdb with
# `set debug-file-directory`), they give a debugger the symbols and lines of the packaged
# binaries.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
file(REMOVE_RECURSE "${CPACK_JIAMI_DEBUG_DIRECTORY}")
set(split 0)
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND readelf -n "${file}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "${file} has no build id: link with --build-id")
    endif()
    set(debug "${CPACK_JIAMI_DEBUG_DIRECTORY}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}")
    file(MAKE_DIRECTORY "${debug}")
    set(debug "${debug}/${CMAKE_MATCH_2}.debug")
    execute_process(COMMAND objcopy --only-keep-debug "${file}" "${debug}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND objcopy --strip-unneeded --remove-section=.comment "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND objcopy --add-gnu-debuglink=${debug} "${file}" COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR split "${split} + 1")
endforeach()
message(STATUS "Stripped ${split} binaries; their debug info is in ${CPACK_JIAMI_DEBUG_DIRECTORY}")
