# Cross build for 64-bit ARM Linux with Debian's cross toolchain (g++-aarch64-linux-gnu) against
# the :arm64 libraries installed beside the host's (scripts/install-deps.sh --arm64). Headers that
# are the same for every architecture stay in /usr/include; libraries, pkg-config files and the
# arch-specific headers come from the aarch64 multiarch folders. Tests run under qemu-aarch64.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(STRAPGO_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${STRAPGO_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${STRAPGO_TRIPLE}-g++)

# Look for libraries and packages only in the target's folders, programs only on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${STRAPGO_TRIPLE} /)
set(CMAKE_LIBRARY_ARCHITECTURE ${STRAPGO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files (its own wrapper when the :arm64 pkgconf is present).
find_program(STRAPGO_CROSS_PKG_CONFIG ${STRAPGO_TRIPLE}-pkg-config)
if(STRAPGO_CROSS_PKG_CONFIG)
  set(PKG_CONFIG_EXECUTABLE ${STRAPGO_CROSS_PKG_CONFIG} CACHE FILEPATH "pkg-config for the target")
endif()
# Debian's libpq-dev cannot sit beside the host's (it is not Multi-Arch), so the target gets the
# runtime library (libpq5:arm64) and a pkg-config file made here over the host's headers, which
# are the same for every architecture as far as the client API goes.
# try_compile reads this file again from its own folder, in the same process: the environment is
# set once, by the top-level configure, so it never points at a folder that is gone.
get_property(STRAPGO_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT STRAPGO_IN_TRY_COMPILE)
  set(STRAPGO_CROSS_PC ${CMAKE_BINARY_DIR}/cross-pkgconfig)
  if(EXISTS /usr/lib/${STRAPGO_TRIPLE}/libpq.so.5 AND NOT EXISTS /usr/lib/${STRAPGO_TRIPLE}/pkgconfig/libpq.pc)
    # The link name libpq-dev would have made, beside the .pc file.
    file(MAKE_DIRECTORY ${STRAPGO_CROSS_PC}/lib)
    file(CREATE_LINK /usr/lib/${STRAPGO_TRIPLE}/libpq.so.5 ${STRAPGO_CROSS_PC}/lib/libpq.so SYMBOLIC)
    file(WRITE ${STRAPGO_CROSS_PC}/libpq.pc
         "Name: libpq\nDescription: PostgreSQL client library (target runtime, host headers)\nVersion: 15\n"
         "Libs: -L${STRAPGO_CROSS_PC}/lib -lpq\nCflags: -I/usr/include/postgresql\n")
  endif()
  set(ENV{PKG_CONFIG_LIBDIR} ${STRAPGO_CROSS_PC}:/usr/lib/${STRAPGO_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# CTest and gtest_discover_tests run the test binaries through the emulator; the aarch64 loader
# and libraries sit in the multiarch folders, so no -L prefix is needed.
find_program(STRAPGO_QEMU qemu-aarch64 qemu-aarch64-static)
if(STRAPGO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STRAPGO_QEMU})
endif()
