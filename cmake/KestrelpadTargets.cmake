# Shared target settings: warnings, include roots, unity batches, the precompiled headers and the
# library/test helpers.

# What every target compiles with; the precompiled headers' own targets too, so that their
# options match the targets that reuse them.
function(kp_compile_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER
                                               KP_VERSION_NUMBER=${KP_VERSION_NUMBER})
endfunction()

# The heavy headers that most sources include. Compiled once into kp_pch (kp_test_pch adds
# GoogleTest) and reused by every target: a target reusing it must compile with the same options
# (the sanitizers of the fuzz build are global, so they match); macros the headers do not read
# may differ.
set(KP_PRECOMPILED_HEADERS_LIST
    <algorithm> <atomic> <chrono> <cmath> <cstdint> <functional> <limits> <map> <memory>
    <mutex> <optional> <string> <thread> <utility> <vector>
    <QByteArray> <QColor> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QImage> <QList>
    <QPainter> <QRegularExpression> <QString> <QStringList> <QVariant>
    <nlohmann/json.hpp>)

# kp_add_precompiled_headers(NAME HEADERS... LINKS...): an object library that only compiles
# the precompiled header of HEADERS, found through LINKS, for other targets to reuse.
function(kp_add_precompiled_headers name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header of ${name}.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  kp_compile_settings(${name})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(KP_PRECOMPILED_HEADERS)
  kp_add_precompiled_headers(kp_pch HEADERS ${KP_PRECOMPILED_HEADERS_LIST}
                             LINKS Qt6::Core Qt6::Gui nlohmann_json::nlohmann_json)
endif()

# kp_target_defaults(TARGET [WITHOUT_QT] [PRECOMPILED_HEADERS OWNER]): the shared settings, unity
# batches and the precompiled headers of OWNER (kp_pch unless given). A program WITHOUT_QT gets no
# precompiled headers: it lacks their include folders and compile options.
function(kp_target_defaults target)
  cmake_parse_arguments(ARG "WITHOUT_QT" "PRECOMPILED_HEADERS" "" ${ARGN})
  kp_compile_settings(${target})
  if(KP_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KP_UNITY_BUILD_BATCH_SIZE})
  endif()
  if(NOT ARG_PRECOMPILED_HEADERS)
    set(ARG_PRECOMPILED_HEADERS kp_pch)
  endif()
  if(KP_PRECOMPILED_HEADERS AND NOT ARG_WITHOUT_QT)
    target_precompile_headers(${target} REUSE_FROM ${ARG_PRECOMPILED_HEADERS})
  endif()
endfunction()

# kp_add_library(NAME SOURCES... LINKS ...): one static library per subsystem folder.
function(kp_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  kp_target_defaults(${name})
endfunction()

# kp_add_test(NAME SOURCES... LINKS ... [APPLICATION Widgets|Gui]): one GoogleTest program per
# subsystem folder. APPLICATION gives the program one QApplication (Widgets) or QGuiApplication
# (Gui) for all its tests, made before the first: fonts, text measuring, pictures and windows
# need it.
function(kp_add_test name)
  cmake_parse_arguments(ARG "" "APPLICATION" "SOURCES;LINKS" ${ARGN})
  if(ARG_APPLICATION)
    if(NOT ARG_APPLICATION MATCHES "^(Widgets|Gui)$")
      message(FATAL_ERROR "kp_add_test(${name}): APPLICATION is Widgets or Gui")
    endif()
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/TestApplication.cpp)
  endif()
  if(KP_PRECOMPILED_HEADERS AND NOT TARGET kp_test_pch)
    kp_add_precompiled_headers(kp_test_pch HEADERS ${KP_PRECOMPILED_HEADERS_LIST} <gtest/gtest.h>
                               LINKS Qt6::Core Qt6::Gui nlohmann_json::nlohmann_json GTest::gtest)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
                             KP_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(ARG_APPLICATION STREQUAL "Widgets")
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    target_compile_definitions(${name} PRIVATE KP_TEST_APPLICATION_WIDGETS)
  endif()
  if(ARG_APPLICATION)
    target_compile_definitions(${name} PRIVATE KP_TEST_PROGRAM_NAME="${name}")
  endif()
  kp_target_defaults(${name} PRECOMPILED_HEADERS kp_test_pch)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
