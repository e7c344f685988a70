# Included before project(): when no compiler was asked for (no CMAKE_CXX_COMPILER, no CXX,
# no toolchain file such as a cross build's) and the default C++ compiler is a GCC older than
# 13, Clang is used instead, with a message.
# GCC 12 destroys some temporaries of a co_await expression twice, and the engine's routines
# are coroutines; CMakeLists.txt refuses such a GCC when it is named explicitly.
if(NOT DEFINED CMAKE_CXX_COMPILER AND NOT CMAKE_TOOLCHAIN_FILE AND "$ENV{CXX}" STREQUAL "")
  find_program(SKIDLARK_DEFAULT_CXX NAMES c++ g++)
  set(SKIDLARK_DEFAULT_CXX_VERSION "")
  if(SKIDLARK_DEFAULT_CXX)
    execute_process(COMMAND ${SKIDLARK_DEFAULT_CXX} --version OUTPUT_VARIABLE SKIDLARK_DEFAULT_CXX_ID
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT SKIDLARK_DEFAULT_CXX_ID MATCHES "clang" AND SKIDLARK_DEFAULT_CXX_ID MATCHES "(GCC|g\\+\\+|Free Software)")
      execute_process(COMMAND ${SKIDLARK_DEFAULT_CXX} -dumpfullversion OUTPUT_VARIABLE SKIDLARK_DEFAULT_CXX_VERSION
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endif()
  if(SKIDLARK_DEFAULT_CXX_VERSION AND SKIDLARK_DEFAULT_CXX_VERSION VERSION_LESS 13)
    find_program(SKIDLARK_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
    find_program(SKIDLARK_CLANG NAMES clang clang-16 clang-15 clang-14)
    if(SKIDLARK_CLANGXX AND SKIDLARK_CLANG)
      message(STATUS "Skidlark: the default compiler is GCC ${SKIDLARK_DEFAULT_CXX_VERSION}, which miscompiles "
                     "the engine's coroutines; building with ${SKIDLARK_CLANGXX} instead")
      set(CMAKE_C_COMPILER ${SKIDLARK_CLANG} CACHE FILEPATH "C compiler (Clang: see cmake/Compiler.cmake)")
      set(CMAKE_CXX_COMPILER ${SKIDLARK_CLANGXX} CACHE FILEPATH "C++ compiler (Clang: see cmake/Compiler.cmake)")
    else()
      message(FATAL_ERROR "Skidlark: GCC ${SKIDLARK_DEFAULT_CXX_VERSION} miscompiles the engine's coroutines and "
                          "no Clang was found: install clang (apt-get install clang) or a GCC of version 13 "
                          "or later, then configure again in a fresh build folder")
    endif()
  endif()
endif()
