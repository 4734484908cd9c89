# The sources that build on one platform only; every other .cpp of src/ builds on both. Linux has
# the tty, libftdi and in-process emulator backends and the FUSE folder's command; Windows has the
# COM port. A file that names the other platform's calls goes into its list here, never into a
# folder's glob for both.
set(VEM_LINUX_ONLY_SOURCES
    base/file_lock.cpp base/pc_file_linux.cpp
    backends/tty_driver.cpp backends/ftdi_driver.cpp backends/emu_driver.cpp backends/make_driver_linux.cpp
    cli/commands_mount.cpp cli/commands_demo.cpp cli/interrupts.cpp cli/devices_linux.cpp cli/console_linux.cpp)
set(VEM_WINDOWS_ONLY_SOURCES
    base/wide_text_windows.cpp base/pc_file_windows.cpp
    backends/com_driver.cpp backends/com_ports_windows.cpp backends/make_driver_windows.cpp
    cli/linux_commands_windows.cpp cli/interrupts_windows.cpp cli/devices_windows.cpp cli/console_windows.cpp)

# vem_sources(OUT DIR...): the .cpp files of the folders DIR under src/ that build here.
function(vem_sources out)
  if(WIN32)
    set(foreign ${VEM_LINUX_ONLY_SOURCES})
  else()
    set(foreign ${VEM_WINDOWS_ONLY_SOURCES})
  endif()
  list(TRANSFORM foreign PREPEND ${PROJECT_SOURCE_DIR}/src/)
  set(found)
  foreach(dir ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND found ${sources})
  endforeach()
  list(REMOVE_ITEM found ${foreign})
  set(${out} ${found} PARENT_SCOPE)
endfunction()
