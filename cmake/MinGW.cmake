# What both MinGW-w64 toolchains share (posix thread model); the including file sets
# MINGW_PROCESSOR (i686, x86_64) and MINGW_PREFIX_NAME (the folder tools/deps.sh builds into).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MINGW_PROCESSOR})

set(MINGW_TRIPLE ${MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER   ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every binary carries its runtime: nothing but system DLLs is needed under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries cross-built by tools/deps.sh.
get_filename_component(TARNEL_WIN_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/cache/${MINGW_PREFIX_NAME}" ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH ${TARNEL_WIN_PREFIX})
