# CMake toolchain for 64-bit Windows with Debian's MinGW-w64, as
# scripts/build-windows uses it. The posix flavour of the compilers, since
# the win32 one has no std::thread and no std::async.
#   GALVORANCE_WINDOWS_DEPS  where libpng, wxMSW and GoogleTest are installed
#   GALVORANCE_WINDOWS_SDL   where SDL2 is installed (its pkg-config file is
#                            found by PKG_CONFIG_PATH)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# Libraries, headers and packages only from MinGW's root and the deps; the
# programs the build runs (wx-config, the icon converter) from this machine.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GALVORANCE_WINDOWS_DEPS GALVORANCE_WINDOWS_SDL)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${GALVORANCE_WINDOWS_DEPS} ${GALVORANCE_WINDOWS_SDL})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config's own search path is MinGW's, not this machine's.
set(PKG_CONFIG_EXECUTABLE /usr/bin/${triple}-pkg-config CACHE FILEPATH
    "pkg-config for the libraries of Windows" FORCE)
if(GALVORANCE_WINDOWS_DEPS)
  set(wxWidgets_CONFIG_EXECUTABLE ${GALVORANCE_WINDOWS_DEPS}/bin/wx-config CACHE FILEPATH
      "wx-config of the Windows toolkit" FORCE)
  # The toolkit is built for a prefix of no machine's and installed here.
  set(wxWidgets_CONFIG_OPTIONS --prefix=${GALVORANCE_WINDOWS_DEPS})
endif()

