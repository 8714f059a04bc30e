# Build helpers shared by every module and test folder.
#
# A module is a folder under src/ (kit/kithelper, vexa/database/sqlite, ...). It
# becomes one static library named after its path with '_' for '/', e.g.
# kit_kithelper. Its sources are split by where they can run:
#   PORTABLE  window-free code, built in both configurations
#   WINDOWS   code that calls Win32, COM or GDI, built only for Windows
# so the native configuration never sees a Windows header.

set(QL_SRC_ROOT ${PROJECT_SOURCE_DIR}/src)

option(QL_WERROR "Treat warnings in our own code as errors (CI builds both configurations with it)" ON)

add_library(ql_options INTERFACE)
target_include_directories(ql_options INTERFACE ${QL_SRC_ROOT})
# Only our own code links ql_options; SQLite, Discount and GoogleTest are built
# by scripts/setup.sh and their headers come in as system headers.
target_compile_options(ql_options INTERFACE
  -Wall -Wextra -Wimplicit-fallthrough -Wsuggest-override -Wnon-virtual-dtor
  # Locals that shadow locals or parameters. Not members: a parameter named after the
  # member it sets (`Point(int x, int y) : x(x)`, `setFont(Font* font)`) is the house style.
  # (clang, used only for the fuzz targets, has no locals-only form.)
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  # Callbacks and overrides take the parameters their signature fixes, used or not.
  -Wno-unused-parameter
  # Win32 records are zero-filled with `= {}` and then given only the fields a call reads.
  -Wno-missing-field-initializers
  # GCC 12 at -O2 and above reports overlapping copies inside libstdc++'s own
  # string concatenation that cannot happen (a compiler fault fixed in GCC 13);
  # it points into <bits/char_traits.h>, not at our code, so optimised builds
  # leave this one warning off and the unoptimised builds keep it.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<NOT:$<CONFIG:Debug>>,$<NOT:$<CONFIG:>>>:-Wno-restrict>)
if(QL_WERROR)
  target_compile_options(ql_options INTERFACE -Werror)
endif()
if(QL_WINDOWS)
  target_compile_definitions(ql_options INTERFACE
    UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
  # Static runtime: the executables must run without libstdc++/libgcc DLLs.
  target_link_options(ql_options INTERFACE -static -static-libgcc -static-libstdc++)
elseif(QL_SANITIZE)
  target_compile_options(ql_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # The code's stated rules (kit/kithelper/Invariant.h) are checked in this
  # build whatever its optimisation.
  target_compile_definitions(ql_options INTERFACE QL_CHECK_INVARIANTS)
  target_link_options(ql_options INTERFACE -fsanitize=address,undefined)
endif()

# How much debug information our code carries: full (what the build type
# gives, -g for Debug), lines (-g1: the file and line of each instruction,
# enough for backtraces and the sanitizers' reports) or none. Nothing in the
# programs or tests reads it; full debug information makes a compile about a
# fifth slower (the tests' assertion templates most), so the build commands,
# which only run what they build, choose less (see scripts/build-env.sh).
set(QL_DEBUG_INFO full CACHE STRING "Debug information of our code: full, lines or none")
set_property(CACHE QL_DEBUG_INFO PROPERTY STRINGS full lines none)
if(QL_DEBUG_INFO STREQUAL "lines")
  target_compile_options(ql_options INTERFACE -g1)
elseif(QL_DEBUG_INFO STREQUAL "none")
  target_compile_options(ql_options INTERFACE -g0)
elseif(NOT QL_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "QL_DEBUG_INFO is full, lines or none, not ${QL_DEBUG_INFO}")
endif()

# The Windows programs are linked by LLVM's lld when it is installed: GNU ld
# takes about nine times as long over the stack's static programs and their
# debug information (36 s of processor time against 4 s for quillory.exe),
# and the tests are some 170 such programs. mingw-w64's g++ always runs the
# ld it was built with, whatever -fuse-ld says, so a specs file names the
# linker instead; lld reads g++'s GNU-style arguments for a PE target.
option(QL_LLD "Link the Windows programs with lld when it is installed" ON)
if(QL_WINDOWS AND QL_LLD)
  find_program(QL_LLD_PATH ld.lld)
  if(QL_LLD_PATH)
    set(_lld_specs ${CMAKE_BINARY_DIR}/lld.specs)
    file(WRITE ${_lld_specs} "*linker:\n${QL_LLD_PATH}\n\n")
    target_link_options(ql_options INTERFACE
      $<$<NOT:$<BOOL:$<TARGET_PROPERTY:QL_GNU_LD>>>:-specs=${_lld_specs}>)
  endif()
endif()

# ql_link_with_gnu_ld(target): links one program with GNU ld whatever QL_LLD
# says. lld's --wrap does not reroute a function the C runtime's import
# library provides (the wrapper's call to __real_ ends in the wrapper again),
# so a test that wraps one must be linked by GNU ld.
function(ql_link_with_gnu_ld target)
  set_property(TARGET ${target} PROPERTY QL_GNU_LD ON)
endfunction()

# The checked Windows build. The window code runs only under Wine, where no
# sanitizer runtime exists, so it gets the checks that need none: the standard
# library's own bounds and precondition checks (a failure prints the broken
# condition and aborts: exit 3), the undefined-behaviour checks as trap
# instructions, and stack guards (libssp, linked statically; under Wine it
# finds no terminal to print to and traps as well). A trap ends the program
# with exit 29 after "stopped by a check: illegal instruction at ADDRESS in
# MODULE" (cmake/checked-stop.cpp); x86_64-w64-mingw32-addr2line -f -C -i -e
# MODULE ADDRESS names the function, and the line when the build carries
# debug information (QL_DEBUG_INFO lines or full). Release builds, the ones benchmarked and
# shipped, never carry the checks.
option(QL_CHECKED "Build Windows code, except Release builds, with library assertions, trapping UBSan and stack guards" ON)
if(QL_WINDOWS AND QL_CHECKED)
  set(_ql_checked $<NOT:$<CONFIG:Release,MinSizeRel>>)
  target_compile_definitions(ql_options INTERFACE $<${_ql_checked}:_GLIBCXX_ASSERTIONS>)
  target_compile_options(ql_options INTERFACE
    $<${_ql_checked}:-fsanitize=undefined -fsanitize-undefined-trap-on-error -fstack-protector-strong>)
  # The stack guard's failure routine lives in libssp, which the driver adds
  # only when it links with the flag itself.
  target_link_options(ql_options INTERFACE $<${_ql_checked}:-fstack-protector-strong>)
  # Every executable stops at a trap even where the system would swallow it.
  # The handler is compiled once and its object linked into each executable
  # (an object, not a library member, so the linker keeps its initialiser).
  add_library(ql_checked_stop OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/checked-stop.cpp)
  target_link_libraries(ql_checked_stop PRIVATE ql_options)
  target_sources(ql_options INTERFACE
    $<$<AND:${_ql_checked},$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:$<TARGET_OBJECTS:ql_checked_stop>>)
endif()

# Unity build. Nearly all of a translation unit's compile time goes to the
# headers it parses and the library templates it instantiates from them (in
# the Windows configuration windows.h and its intrinsics alone are about half
# of its lines; in the native one the standard library's and GoogleTest's,
# instrumented by the sanitizers in every unit), not to its own code, so each
# module and test program of either configuration compiles its sources in
# groups of QL_UNITY_BATCH, one translation unit per group that includes them.
# Every group gets the same options its sources would alone.
#
# A group is a generated file that includes its sources by paths relative to
# itself, never absolute ones: the compiler cache hashes its text, and a clone
# elsewhere (CI builds a fresh one against the shared cache) must hit.
#
# Sources of one group share one scope, so two of them cannot both define
# a name with internal linkage. A source that must stay alone sets
# SKIP_UNITY_BUILD_INCLUSION, with the reason beside it; sources with options,
# definitions or include folders of their own, and generated ones, always do.
option(QL_UNITY "Compile the modules and tests in groups of sources" ON)
set(QL_UNITY_BATCH 8 CACHE STRING "Sources per translation unit in the unity build")

function(_ql_unity target)
  get_target_property(srcs ${target} SOURCES)
  set(grouped)
  set(kept)
  foreach(src ${srcs})
    get_filename_component(ext "${src}" LAST_EXT)
    set(alone OFF)
    foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES)
      get_source_file_property(value "${src}" ${property})
      if(value)
        set(alone ON)
      endif()
    endforeach()
    if(ext STREQUAL ".cpp" AND NOT alone AND NOT src MATCHES "^\\$<")
      get_filename_component(path "${src}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND grouped ${path})
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  list(LENGTH grouped count)
  if(count LESS 2)
    return()
  endif()
  # As many groups as the batch size needs, filled evenly.
  math(EXPR groups "(${count} + ${QL_UNITY_BATCH} - 1) / ${QL_UNITY_BATCH}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(index 0)
  set(units)
  foreach(group RANGE 1 ${groups})
    math(EXPR end "${count} * ${group} / ${groups}")
    set(content "// Generated by the build: the sources of ${target} compiled as one unit.\n")
    while(index LESS end)
      list(GET grouped ${index} path)
      file(RELATIVE_PATH relative ${dir} ${path})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR index "${index} + 1")
    endwhile()
    # Rewritten only when its text changes, so a configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${dir}/${target}_${group}.cpp CONTENT "${content}" @ONLY)
    list(APPEND units ${dir}/${target}_${group}.cpp)
  endforeach()
  # GCC warns of a class whose base has internal linkage unless it is defined
  # in the main file, as a test's fixture in an anonymous namespace is; in a
  # group every source is an included file, each included once. Clang has no
  # such warning and refuses the option.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
endfunction()

# Groups the target's sources once its folder has set their properties.
function(_ql_unity_later target)
  if(QL_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _ql_unity [[${target}]])")
  endif()
endfunction()

function(_ql_module_name out dir)
  file(RELATIVE_PATH rel ${QL_SRC_ROOT} ${dir})
  string(REPLACE "/" "_" name "${rel}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# ql_module([WINDOWS_ONLY] PORTABLE a.cpp ... WINDOWS b.cpp ...
#           DEPS lib ... WINDOWS_DEPS lib ...)
function(ql_module)
  cmake_parse_arguments(M "WINDOWS_ONLY" "" "PORTABLE;WINDOWS;DEPS;WINDOWS_DEPS" ${ARGN})
  _ql_module_name(name ${CMAKE_CURRENT_SOURCE_DIR})
  if(M_WINDOWS_ONLY AND NOT QL_WINDOWS)
    return()
  endif()
  set(srcs ${M_PORTABLE})
  if(QL_WINDOWS)
    list(APPEND srcs ${M_WINDOWS})
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    _ql_unity_later(${name})
    target_link_libraries(${name} PUBLIC ql_options ${M_DEPS})
    if(QL_WINDOWS)
      target_link_libraries(${name} PUBLIC ${M_WINDOWS_DEPS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ql_options ${M_DEPS})
  endif()
endfunction()

# Resources every Windows executable carries: the manifest that selects common
# controls version 6. The application has its own, which asks for no elevation
# (it runs with the rights of the user who starts it).
set(QL_TEST_RC ${PROJECT_SOURCE_DIR}/cmake/test.rc)

# Runs a GoogleTest program and checks its XML report: a program that ends
# with exit code 0 before its runner finished fails.
set(QL_GTEST_RUN ${PROJECT_SOURCE_DIR}/cmake/run-gtest.sh)

# ql_test(NAME name SOURCES ... DEPS ...
#         [WINDOWS_ONLY] [NATIVE_ONLY] [NO_GTEST]
#         [TIMEOUT s] [RESOURCE_LOCK lock] [WILL_FAIL])
# One executable is one CTest entry: starting Wine costs about a second, so
# test cases are not registered one by one.
function(ql_test)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;NO_GTEST;WILL_FAIL"
                          "NAME;TIMEOUT" "SOURCES;DEPS;RESOURCE_LOCK;ARGS" ${ARGN})
  if((T_WINDOWS_ONLY AND NOT QL_WINDOWS) OR (T_NATIVE_ONLY AND QL_WINDOWS))
    return()
  endif()
  set(srcs ${T_SOURCES})
  if(QL_WINDOWS)
    list(APPEND srcs ${QL_TEST_RC})
  endif()
  add_executable(${T_NAME} ${srcs})
  _ql_unity_later(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ql_options ${T_DEPS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)  # "support/..."
  # Tests build byte vectors from literal lists and inserts; GCC 12 at -O3
  # follows those into libstdc++'s vector growth and reports reads and writes
  # past the end and unset bytes there that cannot happen (fixed in GCC 13).
  # Only the tests' optimised builds leave these off; the product code keeps
  # them.
  target_compile_options(${T_NAME} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<NOT:$<CONFIG:Debug>>,$<NOT:$<CONFIG:>>>:-Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds -Wno-maybe-uninitialized>)
  if(NOT T_NO_GTEST)
    target_link_libraries(${T_NAME} PRIVATE dep_gmock dep_gtest_main)
  endif()
  if(T_NO_GTEST)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    _ql_test_properties(${T_NAME} "${T_TIMEOUT}" "${T_RESOURCE_LOCK}")
  else()
    _ql_gtest_entry(${T_NAME} ${T_NAME} "${T_TIMEOUT}" "${T_RESOURCE_LOCK}" ${T_ARGS})
  endif()
  if(T_WILL_FAIL)
    set_tests_properties(${T_NAME} PROPERTIES WILL_FAIL ON)
  endif()
  set_property(TARGET ${T_NAME} PROPERTY QL_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# ql_test_share(NAME name PROGRAM test FILTER filter [TIMEOUT s] [RESOURCE_LOCK lock...])
# One more CTest entry for a test program ql_test made: the same executable
# with its own gtest filter, for a table dealt to several entries that run
# beside each other. Windows builds only (the shares are Wine runs).
function(ql_test_share)
  cmake_parse_arguments(S "" "NAME;PROGRAM;FILTER;TIMEOUT" "RESOURCE_LOCK" ${ARGN})
  if(NOT QL_WINDOWS)
    return()
  endif()
  _ql_gtest_entry(${S_NAME} ${S_PROGRAM} "${S_TIMEOUT}" "${S_RESOURCE_LOCK}" --gtest_filter=${S_FILTER})
endfunction()

# The CTest entry `name` that runs GoogleTest program `program` with `args`:
# it passes only on the runner's own word that every test ran and passed,
# not on the exit code alone (see run-gtest.sh).
function(_ql_gtest_entry name program timeout locks)
  add_test(NAME ${name}
           COMMAND sh ${QL_GTEST_RUN} ${name}.report.xml ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:${program}> ${ARGN}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  _ql_test_properties(${name} "${timeout}" "${locks}")
endfunction()

# An entry's time limit (120 s unless given), its locks and its seat.
function(_ql_test_properties name timeout locks)
  if(NOT timeout)
    set(timeout 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  ql_test_seat(${name})
endfunction()

# Windows tests run on seats, each a display with a Wine prefix, server and
# desktop of its own (scripts/test.sh starts them, cmake/wine-run.sh.in puts
# a test on its seat). Tests that take the display's lock, or run alone,
# press keys, read the focus and count on their window staying active: each
# is dealt a seat of its own for its whole run (the CTest resource "seats",
# one per seat the test runner lists), so they run side by side and none
# takes another's activation, focus or keys: those belong to a Wine server's
# desktop. Every other test, which may open and activate windows whenever it
# likes, runs on one shared seat ("free"). A build tree run without the list
# of seats (a single test run by hand) runs the free tests on the tree's own
# prefix and display, and the others there one at a time.
# ql_test and ql_test_share choose for their entries; an entry added with
# add_test that runs a Windows program, or prepares the prefix for one, calls
# ql_test_seat(name) itself. The choice is made once the directory has set
# every property of its tests (some set the lock or RUN_SERIAL after ql_test).
function(ql_test_seat name)
  if(QL_WINDOWS)
    # A deferred call reads its arguments when it runs: the name is written
    # into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _ql_seat [[${name}]])")
  endif()
endfunction()

function(_ql_seat name)
  get_test_property(${name} RESOURCE_LOCK locks)
  get_test_property(${name} RUN_SERIAL serial)
  if(NOT locks)
    set(locks "")
  endif()
  if("display" IN_LIST locks OR serial)
    # A seat of its own stands for the display's lock and for running alone.
    list(REMOVE_ITEM locks display)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}" RUN_SERIAL OFF RESOURCE_GROUPS seats:1)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT QL_WINE_SEAT=dealt)
  else()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT QL_WINE_SEAT=free)
  endif()
endfunction()

# Adds every CMakeLists.txt below `dir` (any depth) as a subdirectory, so a new
# module or test folder needs no edit of a shared list.
function(ql_add_all_subdirectories dir)
  file(GLOB_RECURSE lists RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(sub ${l} DIRECTORY)
    add_subdirectory(${dir}/${sub})
  endforeach()
endfunction()
