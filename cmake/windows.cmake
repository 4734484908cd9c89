# vemctl.exe: the core and the command line, reaching the recorder through its COM port. The
# emulator, libftdi, the FUSE folder and the window stay on Linux. The messages are English: no
# libintl is built for MinGW, so _() leaves them as written (cli/messages.h).

# MinGW's C library with 64-bit file sizes and localtime_r, and the POSIX calls it lacks in front
# of every source (src/base/windows).
add_compile_definitions(_FILE_OFFSET_BITS=64 _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/src/base/windows)
add_compile_options(-include ${PROJECT_SOURCE_DIR}/src/base/windows/posix_on_windows.h)

add_library(vem_core STATIC ${VEM_CORE_SOURCES})
target_include_directories(vem_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
# SetupAPI names the COM ports and the USB devices behind them.
target_link_libraries(vem_core PUBLIC setupapi)
vem_project_options(vem_core)

enable_language(RC)
vem_sources(VEM_CLI_SOURCES cli)
# Its manifest makes UTF-8 the code page of every narrow call (Windows 10 1903 and later); wmain
# takes the command line in UTF-16 (-municode).
add_executable(vemctl ${VEM_CLI_SOURCES} ${PROJECT_SOURCE_DIR}/src/cli/vemctl.rc)
target_link_options(vemctl PRIVATE -municode)
target_link_libraries(vemctl PRIVATE vem_core)
target_compile_definitions(vemctl PRIVATE VEM_VERSION="${PROJECT_VERSION}")
vem_project_options(vemctl)
