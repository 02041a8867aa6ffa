# vorl_library, vorl_image, vorl_unit_test, vorl_fuzz_test, vorl_benchmark,
# vorl_host_tool: one description of a target that each flavour builds in its
# own way.

include(CMakeParseArguments)

set(VORL_IMAGE_DIR "${CMAKE_BINARY_DIR}/images" CACHE PATH "Where the .efi images land")

# vorl_library(Name
#   [ARCHES IA32 X64]        processors it is built for (default X64)
#   SOURCES ...              built everywhere
#   [HOST_SOURCES ...]       only in host, host32 and bench (models, fakes)
#   [FW_SOURCES ...]         only in firmware images (real instructions)
#   [FW_IA32_SOURCES ...]    only in IA-32 firmware images (compiler helpers)
#   [FW_X64_SOURCES ...]     only in x86-64 firmware images
#   [DEPENDS ...])           other vorl libraries it calls
#
# In host and bench the library is built for x86-64 Linux when X64 is among
# its processors; in host32 when IA32 is; in fw once per processor as
# Name_IA32 and Name_X64.
function(vorl_library Name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" ""
                        "ARCHES;SOURCES;HOST_SOURCES;FW_SOURCES;FW_IA32_SOURCES;FW_X64_SOURCES;DEPENDS")
  if(NOT ARG_ARCHES)
    set(ARG_ARCHES X64)
  endif()
  if(VORL_FLAVOUR STREQUAL "fw")
    foreach(Arch IN LISTS ARG_ARCHES)
      set(Target ${Name}_${Arch})
      add_library(${Target} STATIC ${ARG_SOURCES} ${ARG_FW_SOURCES} ${ARG_FW_${Arch}_SOURCES})
      target_include_directories(${Target} PUBLIC ${VORL_INCLUDE_DIRS})
      target_compile_options(${Target} PRIVATE ${VORL_WARNINGS} ${VORL_FW_COMMON_FLAGS} ${VORL_FW_${Arch}_FLAGS})
      foreach(Dependency IN LISTS ARG_DEPENDS)
        target_link_libraries(${Target} PUBLIC ${Dependency}_${Arch})
      endforeach()
    endforeach()
  else()
    # Each host flavour builds the code of its own processor.
    if(VORL_FLAVOUR STREQUAL "host32" AND NOT "IA32" IN_LIST ARG_ARCHES)
      return()
    endif()
    if(NOT VORL_FLAVOUR STREQUAL "host32" AND NOT "X64" IN_LIST ARG_ARCHES)
      return()
    endif()
    add_library(${Name} STATIC ${ARG_SOURCES} ${ARG_HOST_SOURCES})
    target_include_directories(${Name} PUBLIC ${VORL_INCLUDE_DIRS})
    target_compile_options(${Name} PRIVATE ${VORL_WARNINGS})
    target_link_libraries(${Name} PUBLIC ${ARG_DEPENDS})
  endif()
endfunction()

# Whether a library exists in this flavour (for optional test dependencies).
function(vorl_library_exists Name OutVar)
  if(TARGET ${Name})
    set(${OutVar} TRUE PARENT_SCOPE)
  else()
    set(${OutVar} FALSE PARENT_SCOPE)
  endif()
endfunction()

# vorl_unit_test(Name SOURCES ... DEPENDS ... [HOST32 | IA32_ONLY])
#
# A GoogleTest program, built in host and, with HOST32, in host32 as well;
# with IA32_ONLY (code that exists only for IA-32) in host32 alone.  Every
# test case becomes one CTest test.
function(vorl_unit_test Name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "HOST32;IA32_ONLY" "" "SOURCES;DEPENDS")
  if(VORL_FLAVOUR STREQUAL "host32" AND NOT (ARG_HOST32 OR ARG_IA32_ONLY))
    return()
  endif()
  if(VORL_FLAVOUR STREQUAL "host" AND ARG_IA32_ONLY)
    return()
  endif()
  if(NOT (VORL_FLAVOUR STREQUAL "host" OR VORL_FLAVOUR STREQUAL "host32"))
    return()
  endif()
  add_executable(${Name} ${ARG_SOURCES})
  target_compile_options(${Name} PRIVATE ${VORL_WARNINGS})
  target_link_libraries(${Name} PRIVATE ${ARG_DEPENDS} KovTestSupport)
  gtest_discover_tests(${Name} TEST_PREFIX "${Name}." DISCOVERY_TIMEOUT 60)
endfunction()

# vorl_fuzz_test(Name SOURCES ... DEPENDS ... [SECONDS n])
#
# A libFuzzer target (host only).  CTest runs it briefly over its seed corpus
# (the folder Name.corpus beside the sources, when present).
function(vorl_fuzz_test Name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SECONDS" "SOURCES;DEPENDS")
  if(NOT VORL_FLAVOUR STREQUAL "host")
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 10)
  endif()
  add_executable(${Name} ${ARG_SOURCES})
  target_compile_options(${Name} PRIVATE ${VORL_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${Name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${Name} PRIVATE ${ARG_DEPENDS} KovFuzzAssertion)
  set(Corpus ${CMAKE_CURRENT_BINARY_DIR}/${Name}.work)
  set(Seeds ${CMAKE_CURRENT_SOURCE_DIR}/${Name}.corpus)
  if(NOT EXISTS ${Seeds})
    set(Seeds "")
  endif()
  add_test(NAME fuzz.${Name}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   ${CMAKE_SOURCE_DIR}/cmake/run-fuzzer.sh $<TARGET_FILE:${Name}> ${Corpus}
                   ${ARG_SECONDS} ${Seeds})
endfunction()

# vorl_benchmark(Name SOURCES ... DEPENDS ...): a Google Benchmark program,
# built in the bench flavour only and run by "./vorl bench".
function(vorl_benchmark Name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPENDS")
  if(NOT VORL_FLAVOUR STREQUAL "bench")
    return()
  endif()
  add_executable(${Name} ${ARG_SOURCES})
  target_compile_options(${Name} PRIVATE ${VORL_WARNINGS})
  target_link_libraries(${Name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY VORL_BENCHMARKS ${Name})
endfunction()

# vorl_host_tool(Name SOURCES ... [DEPENDS ...]): an ordinary host program
# (a build tool); built in the fw flavour, where the images need it, and in
# host, where its unit tests run under the sanitizers.
function(vorl_host_tool Name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPENDS")
  if(NOT (VORL_FLAVOUR STREQUAL "fw" OR VORL_FLAVOUR STREQUAL "host"))
    return()
  endif()
  add_executable(${Name} ${ARG_SOURCES})
  target_compile_options(${Name} PRIVATE ${VORL_WARNINGS})
  target_link_libraries(${Name} PRIVATE ${ARG_DEPENDS})
endfunction()

# vorl_image(Name
#   ARCH IA32|X64
#   KIND APPLICATION|DRIVER|PEIM
#   SOURCES ...
#   DEPENDS ...)             vorl libraries (their Name_ARCH instance is linked)
#
# Links a freestanding position-independent ELF file (kept beside the image
# for the debugger) and converts it into build/images/ARCH/Name.efi.
function(vorl_image Name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ARCH;KIND" "SOURCES;DEPENDS;OBJECTS")
  if(NOT VORL_FLAVOUR STREQUAL "fw")
    return()
  endif()
  if(ARG_KIND STREQUAL "APPLICATION")
    set(Subsystem 10)
  elseif(ARG_KIND STREQUAL "DRIVER" OR ARG_KIND STREQUAL "PEIM")
    set(Subsystem 11)
  else()
    message(FATAL_ERROR "vorl_image(${Name}): KIND must be APPLICATION, DRIVER or PEIM")
  endif()
  set(Target ${Name}_${ARG_ARCH}_elf)
  add_executable(${Target} ${ARG_SOURCES} ${ARG_OBJECTS})
  set_target_properties(${Target} PROPERTIES OUTPUT_NAME ${Name} SUFFIX ".elf"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/elf/${ARG_ARCH})
  target_include_directories(${Target} PRIVATE ${VORL_INCLUDE_DIRS})
  target_compile_options(${Target} PRIVATE ${VORL_WARNINGS} ${VORL_FW_COMMON_FLAGS} ${VORL_FW_${ARG_ARCH}_FLAGS})
  target_link_options(${Target} PRIVATE ${VORL_FW_${ARG_ARCH}_FLAGS} ${VORL_FW_LINK_FLAGS})
  # A new converter or linker script must remake the image, not only a
  # changed object.
  set_property(TARGET ${Target} APPEND PROPERTY LINK_DEPENDS ${VORL_FW_LINKER_SCRIPT} $<TARGET_FILE:ElfToPe>)
  # Libraries are linked as a group: the foundation's parts call each other
  # in both directions (print uses strings, strings assert through debug).
  set(Libraries "")
  foreach(Dependency IN LISTS ARG_DEPENDS)
    list(APPEND Libraries ${Dependency}_${ARG_ARCH})
  endforeach()
  target_link_libraries(${Target} PRIVATE "-Wl,--start-group" ${Libraries} "-Wl,--end-group")
  set(Image ${VORL_IMAGE_DIR}/${ARG_ARCH}/${Name}.efi)
  add_custom_command(TARGET ${Target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORL_IMAGE_DIR}/${ARG_ARCH}
    COMMAND ElfToPe --subsystem ${Subsystem} --output ${Image} $<TARGET_FILE:${Target}>
    COMMENT "Converting ${Name} (${ARG_ARCH}) to ${Image}"
    VERBATIM)
  add_dependencies(${Target} ElfToPe)
  set_property(GLOBAL APPEND PROPERTY VORL_IMAGES_${ARG_ARCH} ${Image})
endfunction()
