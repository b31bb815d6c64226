# The order in which the dynamic loader searches the programs' shared libraries.
#
# Every symbol a library imports is looked up at start-up in the program's libraries, in the order
# of its DT_NEEDED entries and then breadth first through theirs: a library late in that order costs
# a look-up in every library before it. A one-shot command-line print pays this on each run (about
# 33,000 look-ups over some 110 libraries), so the libraries that most look-ups end in come first.
#
# The order only changes where a symbol defined by two libraries resolves. The list keeps the
# libraries that replace C library functions before it: libtcmalloc_minimal is the programs' malloc,
# free and the rest of the allocator, libmozjs defines its own getenv, setenv, putenv, unsetenv,
# clearenv and abort, and libm its own copies of frexp, ldexp, modf and the like.
# libplc4 and libnspr4 both define libVersionPoint, so libnspr4 stays where it is. Everything else
# defined twice is a C++ template or inline instance, which resolves to one definition either way.
# tests/app/LinkOrderTest.cpp keeps the libraries with their own C library functions first.
option(KP_HOIST_SHARED_LIBRARIES "Put the most looked-up shared libraries first in the programs" ON)

# The allocator, then the most looked-up first (counted with LD_DEBUG=bindings over a command-line
# print on Debian 12).
set(KP_HOISTED_SHARED_LIBRARIES
    libtcmalloc_minimal.so.4 libmozjs-102.so.0 libm.so.6
    libcrypto.so.3 libc.so.6 libQt6Core.so.6 libpoppler.so.126 libQt6Gui.so.6 libstdc++.so.6
    libsqlite3.so.0 libxlsxwriter.so.4 libgnutls.so.30 libicuuc.so.72 libnettle.so.8 libnss3.so
    libZXing.so.2 libdbus-1.so.3 libunistring.so.2 libpoppler-qt6.so.3 libQt6Widgets.so.6
    libLerc.so.4 libnssutil3.so libcups.so.2 libldap-2.5.so.0 libQt6DBus.so.6 liblcms2.so.2
    libhogweed.so.6 libpng16.so.16 libsystemd.so.0 libssl.so.3 libharfbuzz.so.0 libX11.so.6
    libfreetype.so.6 libodbc.so.2)

# kp_hoist_shared_libraries(TARGET [WITHOUT SONAMES...]): the libraries of the list that are
# installed, first in TARGET's search order. Each becomes a dependency of TARGET of its own: WITHOUT
# names those that TARGET does not load otherwise. One that is missing is left out, unless it is
# one of the first three, which must stay before the C library: then nothing is hoisted.
function(kp_hoist_shared_libraries target)
  cmake_parse_arguments(ARG "" "" "WITHOUT" ${ARGN})
  if(NOT KP_HOIST_SHARED_LIBRARIES OR KP_BUILD_FUZZ)
    return()
  endif()
  set(files)
  set(index 0)
  foreach(soname ${KP_HOISTED_SHARED_LIBRARIES})
    if(soname IN_LIST ARG_WITHOUT)
      continue()
    endif()
    # Loaded on first use, or only by those: not at start-up (cmake/KestrelpadFirstUse.cmake).
    if(KP_FIRST_USE_ACTIVE AND (soname IN_LIST KP_LOADED_ON_FIRST_USE OR
                                soname IN_LIST KP_LOADED_ONLY_WITH_FIRST_USE))
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "KP_HOISTED_${soname}" variable)
    find_library(${variable} NAMES ${soname})
    if(${variable})
      list(APPEND files ${${variable}})
    elseif(index LESS 3)
      message(STATUS "${soname} not found: the shared libraries of ${target} keep their order")
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  target_link_options(${target} PRIVATE LINKER:--push-state,--no-as-needed ${files}
                      LINKER:--pop-state)
endfunction()
