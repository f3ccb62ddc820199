# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads:
# the framework needs std::thread). Build tools such as juceaide still run
# on the build machine; libraries and headers come only from the MinGW root
# and the prefix the Windows libraries were built into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_q5_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_q5_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_q5_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_q5_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_q5_triple} ${Q5_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime goes into the executable, so it imports only
# Windows' system libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and test discovery run the Windows programs under Wine, in a Wine
# prefix of the build's own.
get_filename_component(_q5_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR env "Q5_WINE_PREFIX_DIR=${CMAKE_BINARY_DIR}/wineprefix"
    "${_q5_source_dir}/tools/windows/wine.sh")

# Static libraries only, zlib's included (MinGW ships it both ways).
set(ZLIB_USE_STATIC_LIBS ON)
