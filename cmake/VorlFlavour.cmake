# Compiler settings of the four build flavours.
#
#   host    x86-64 Linux, unit tests under AddressSanitizer and
#           UndefinedBehaviorSanitizer, fuzz targets, the test platform and
#           the build tools.
#   host32  the IA-32 code compiled natively with -m32, so that word-size
#           behaviour (32-bit UINTN, 0x80000002-style statuses) is tested.
#   fw      the freestanding images for IA-32 and x86-64, and the host tools
#           that turn them into PE/COFF files.
#   bench   x86-64 Linux, optimised and without sanitizers, for benchmarks.

set(VORL_FLAVOURS host host32 fw bench)
if(NOT VORL_FLAVOUR IN_LIST VORL_FLAVOURS)
  message(FATAL_ERROR "VORL_FLAVOUR must be one of ${VORL_FLAVOURS}, not '${VORL_FLAVOUR}'")
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Assertion and debug messages quote source paths relative to the tree
# (KovPkg/Library/BaseLib/String.cpp), whatever folder the build runs in.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

# lld everywhere: it resolves archive members whatever their order on the
# link line, which the foundation's libraries need (they call each other in
# both directions, and the assertion routine they call is bound by the
# library a program chooses).
add_link_options(-fuse-ld=lld)

# Warnings of Vorl's own code; third-party sources built in the same tree
# (GoogleTest) keep their own.
set(VORL_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)

set(VORL_INCLUDE_DIRS
  ${CMAKE_SOURCE_DIR}/KovPkg/Include
  ${CMAKE_SOURCE_DIR}/KovModulePkg/Include
  ${CMAKE_SOURCE_DIR}/ShellPkg/Include
  ${CMAKE_SOURCE_DIR}/NetworkPkg/Include
  ${CMAKE_SOURCE_DIR}/VeskPkg/Include
  ${CMAKE_SOURCE_DIR}/UefiCpuPkg/Include)

if(VORL_FLAVOUR STREQUAL "host" OR VORL_FLAVOUR STREQUAL "host32")
  set(VORL_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_compile_options(${VORL_SANITIZERS} -g -O1)
  add_link_options(${VORL_SANITIZERS})
  if(VORL_FLAVOUR STREQUAL "host32")
    add_compile_options(-m32)
    add_link_options(-m32)
  else()
    # Coverage for the fuzz targets; harmless for everything else.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  add_compile_definitions(VORL_HOST_BUILD=1)
elseif(VORL_FLAVOUR STREQUAL "bench")
  add_compile_options(-O2 -g)
  add_compile_definitions(VORL_HOST_BUILD=1)
else()
  # fw: the host tools are ordinary optimised programs; the firmware targets
  # get their own flags from vorl_library and vorl_image.
  add_compile_options(-O2 -g)
endif()

# Flags of freestanding firmware code, per processor.
set(VORL_FW_COMMON_FLAGS
  -ffreestanding -nostdlibinc -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fpie -fvisibility=hidden -ffunction-sections -fdata-sections
  -Os -g -Wglobal-constructors)
set(VORL_FW_X64_FLAGS --target=x86_64-unknown-linux-gnu -mno-red-zone -mcmodel=small)
set(VORL_FW_IA32_FLAGS --target=i686-unknown-linux-gnu -mgeneral-regs-only)

# How a freestanding image is linked: a position-independent ELF file with
# its dynamic relocations applied in place, laid out by the image linker
# script, which ElfToPe then turns into PE/COFF.
set(VORL_FW_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/BaseTools/ElfToPe/Image.lds)
set(VORL_FW_LINK_FLAGS
  -nostdlib -fuse-ld=lld -Wl,-pie -Wl,--no-dynamic-linker -Wl,-e,_ModuleEntryPoint
  -Wl,-T,${VORL_FW_LINKER_SCRIPT} -Wl,--gc-sections -Wl,-z,norelro
  -Wl,--hash-style=sysv -Wl,--build-id=none -Wl,-z,nognustack
  -Wl,--apply-dynamic-relocs -Wl,--no-undefined)
