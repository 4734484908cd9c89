# Warnings as errors for the project's own code, and the optional sanitizer build.
if(VEM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build: every object carries both sanitizers, and the program's own code libFuzzer's
# coverage hooks (fuzz/coverage_ignore.txt.in names what goes without them).
if(VEM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEM_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # The list's digest is in its name: the compiler does not tell the build it read the list, but
  # a new command line makes every object build again.
  configure_file(${PROJECT_SOURCE_DIR}/fuzz/coverage_ignore.txt.in ${PROJECT_BINARY_DIR}/coverage_ignore.txt @ONLY)
  file(MD5 ${PROJECT_BINARY_DIR}/coverage_ignore.txt ignore_digest)
  configure_file(${PROJECT_BINARY_DIR}/coverage_ignore.txt ${PROJECT_BINARY_DIR}/coverage_ignore-${ignore_digest}.txt COPYONLY)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      -fsanitize-coverage-ignorelist=${PROJECT_BINARY_DIR}/coverage_ignore-${ignore_digest}.txt)
  add_link_options(-fsanitize=address,undefined)
endif()

# The hardening Debian builds its packages with, on by default for every optimised build (the
# package's): fortified string and memory calls, a strong stack protector, and relocations made
# read-only and bound at start. The sanitizer and fuzz builds have their own checks instead.
option(VEM_HARDENING "Build optimised programs with the distribution's hardening flags" ON)
include(CheckCXXCompilerFlag)
set(VEM_HARDENING_FLAGS)
# MinGW's GCC 12 stops with an internal error in its SEH unwind code on stack-clash protection,
# and its fortified calls need a libssp the static program would carry: the Windows build goes
# without them.
if(VEM_HARDENING AND NOT VEM_SANITIZE AND NOT VEM_FUZZ AND NOT WIN32)
  set(VEM_HARDENING_FLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "VEM_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      list(APPEND VEM_HARDENING_FLAGS ${flag})
    endif()
  endforeach()
endif()

function(vem_project_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  if(VEM_HARDENING_FLAGS)
    # _FORTIFY_SOURCE works only with the optimiser on, and warns without it.
    target_compile_options(${target} PRIVATE ${VEM_HARDENING_FLAGS}
                           $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
  # GCC 12 at -O3 reports impossible overlaps inside std::string concatenation (a known false
  # positive of -Wrestrict); it stays a warning, not an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
endfunction()
