# SPDX-License-Identifier: MIT
# The block stream and the start-up, Encrypt and Decrypt commands.
jiami_add_gtest(commands_flow_tests
    ${CMAKE_CURRENT_LIST_DIR}/block_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flow_support.h
    LIBS jiami_commands jiami_test_support)
