# Cross-building vemctl.exe for 64-bit Windows with Debian's MinGW-w64 (the posix thread model,
# for std::thread and std::mutex), linked statically so that the program runs alone: it imports
# only the system's own DLLs. scripts/build-windows.sh configures with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VEM_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEM_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEM_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VEM_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEM_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
