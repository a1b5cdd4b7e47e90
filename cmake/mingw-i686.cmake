# Cross-compilation for 32-bit Windows with MinGW-w64.
set(MINGW_PROCESSOR i686)
set(MINGW_PREFIX_NAME win32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
