# SPDX-License-Identifier: MIT
# A suite that runs the quenvale executable on files it makes, as a user
# would, with the helpers of cli/tests (quenvale_command_test_support): the
# command's own suite and the file library's. Each runs twice, as root and
# once more as nobody (PREFIX.unprivileged_user), so that permission cases
# meet the rules an ordinary user meets. With RESOURCE_LOCK NAME, no two of
# its tests (both runs included) run at once, nor with another suite that
# holds NAME: for cases that each hold a file of several GiB.
find_package(GTest REQUIRED)
include(GoogleTest)

function(quenvale_add_command_suite target prefix)
  cmake_parse_arguments(PARSE_ARGV 2 suite "" "RESOURCE_LOCK" "")
  add_executable(${target} ${suite_UNPARSED_ARGUMENTS})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_link_libraries(${target} PRIVATE quenvale_command_test_support GTest::gtest_main)
  add_dependencies(${target} quenvale quenvale_cli)
  if(suite_RESOURCE_LOCK)
    gtest_discover_tests(${target} PROPERTIES RESOURCE_LOCK ${suite_RESOURCE_LOCK})
  else()
    gtest_discover_tests(${target})
  endif()
  # The command loads the library by its SONAME, so that is the name copied.
  add_test(NAME ${prefix}.unprivileged_user
    COMMAND sh ${PROJECT_SOURCE_DIR}/cli/tests/run_unprivileged.sh ${PROJECT_BINARY_DIR}
            $<TARGET_FILE:${target}> $<TARGET_FILE:quenvale_cli> $<TARGET_SONAME_FILE:quenvale>)
  set_tests_properties(${prefix}.unprivileged_user PROPERTIES SKIP_RETURN_CODE 77)
  if(suite_RESOURCE_LOCK)
    set_tests_properties(${prefix}.unprivileged_user PROPERTIES RESOURCE_LOCK ${suite_RESOURCE_LOCK})
  endif()
endfunction()
