# The dependencies of the Windows cross-build (see cmake/mingw-w64-x86_64.cmake).
#
# Debian ships fmt, nlohmann-json and dtl for the build machine only: all are used
# header-only, from a private copy of their header folders so that the cross compiler
# never sees the build machine's C library headers. GoogleTest is built from its Debian
# sources with the cross compiler. The tests run under wine in a prefix of their own
# inside the build folder.

set(VANTOREL_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the build machine's fmt, nlohmann and dtl headers are")
set(cross_include ${CMAKE_BINARY_DIR}/cross-include)
foreach(dir fmt nlohmann dtl)
  if(NOT EXISTS ${VANTOREL_HOST_INCLUDE_DIR}/${dir})
    message(FATAL_ERROR "${VANTOREL_HOST_INCLUDE_DIR}/${dir} not found: install libfmt-dev, nlohmann-json3-dev and libdtl-dev")
  endif()
  file(COPY ${VANTOREL_HOST_INCLUDE_DIR}/${dir} DESTINATION ${cross_include})
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cross_include}
                                          INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cross_include})
add_library(dtl::dtl INTERFACE IMPORTED)
set_target_properties(dtl::dtl PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cross_include})

# No Qt for Windows in Debian: the window is built and tested on Linux only.
set(VANTOREL_WITH_UI OFF CACHE BOOL "" FORCE)
set(VANTOREL_BUILD_BENCH OFF CACHE BOOL "" FORCE)

if(VANTOREL_BUILD_TESTS)
  set(VANTOREL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
  if(NOT EXISTS ${VANTOREL_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "${VANTOREL_GTEST_SOURCE_DIR} not found: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${VANTOREL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(t gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()

  # Every test program runs under wine, in the build folder's own prefix.
  set(VANTOREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTOREL_SOURCE_DIR}/scripts/wine-run.sh ${VANTOREL_WINEPREFIX})
endif()
