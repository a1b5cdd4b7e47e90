# Cross-compilation for 64-bit Windows with MinGW-w64.
set(MINGW_PROCESSOR x86_64)
set(MINGW_PREFIX_NAME win64)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
