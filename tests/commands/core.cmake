# SPDX-License-Identifier: MIT
# The file layer, text buffer, GBK and settings.
jiami_add_gtest(commands_core_tests
    ${CMAKE_CURRENT_LIST_DIR}/errors_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_buffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gbk_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/block_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drive_lock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/visible_text_test.cpp
    LIBS jiami_commands jiami_test_support)
