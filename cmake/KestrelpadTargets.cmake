# Shared target settings: warnings, include roots and the library/test helpers.

function(kp_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER
                                               KP_VERSION_NUMBER=${KP_VERSION_NUMBER})
endfunction()

# kp_add_library(NAME SOURCES... LINKS ...): one static library per subsystem folder.
function(kp_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  kp_target_defaults(${name})
endfunction()

# kp_add_test(NAME SOURCES... LINKS ...): one GoogleTest program per subsystem folder.
function(kp_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
                             KP_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  kp_target_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
