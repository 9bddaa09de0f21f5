# The few commands that the folders' own CMakeLists.txt files are written in.

# Enters every folder below this one that has a CMakeLists.txt.
function(hoxel_subfolders)
    file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# In the fuzz build, the files that a folder adds after it sets this OFF, and every folder that it adds after, have
# their branches counted but not their comparisons traced. A processor's or a drawing loop's comparisons hold nothing
# for the fuzzer to learn from an input's bytes, and traced they cost a target that runs a whole machine much of its
# time; a file's reader keeps them, and so belongs before the OFF or in a folder of its own added before it.
set(HOXEL_TRACE_COMPARES ON)

# In the fuzz build, the files that a folder adds after it sets this OFF, and every folder that it adds after, are
# neither counted nor traced. In a target that runs a whole machine, a processor's branches record only which of its
# instructions the input's random code happened to run, in what numbers: the search keeps each new mix, input after
# input, and its bookkeeping of them costs more than the machine, while what the input's data drives, the loader, the
# mappers, the chips and the interrupts, stays counted. The processors are searched by their own tests instead.
set(HOXEL_COUNT_BRANCHES ON)

# Adds source files to the emulator, which is one library: everything but the SDL host and main.
function(hoxel_sources)
    target_sources(hoxel_emulator PRIVATE ${ARGN})
    if(HOXEL_FUZZ AND NOT HOXEL_COUNT_BRANCHES)
        set_property(SOURCE ${ARGN} TARGET_DIRECTORY hoxel_emulator APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize-coverage=inline-8bit-counters,pc-table,indirect-calls,trace-cmp)
    elseif(HOXEL_FUZZ AND NOT HOXEL_TRACE_COMPARES)
        set_property(SOURCE ${ARGN} TARGET_DIRECTORY hoxel_emulator APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize-coverage=trace-cmp)
    endif()
endfunction()

# Leaves the comparisons of files already added untraced in the fuzz build, as a folder's OFF does for the files added
# after it, where the files' order is to stay as it is.
function(hoxel_untraced_compares)
    if(HOXEL_FUZZ)
        set_property(SOURCE ${ARGN} TARGET_DIRECTORY hoxel_emulator APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize-coverage=trace-cmp)
    endif()
endfunction()

# Leaves files already added neither counted nor traced in the fuzz build, as a folder's OFF does for the files added
# after it: for the files whose work is the same at every input of a target that runs a whole machine, the start and
# stop of a run, the frame's timing and the polling of the host's controls, which a kept run passes through as often,
# and whose branches then only count how many frames and events the input lasted.
function(hoxel_uncounted)
    if(HOXEL_FUZZ)
        set_property(SOURCE ${ARGN} TARGET_DIRECTORY hoxel_emulator APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize-coverage=inline-8bit-counters,pc-table,indirect-calls,trace-cmp)
    endif()
endfunction()

# The same for files whose time goes into loops over samples, which GCC only vectorises and unswitches at -O3.
function(hoxel_loop_sources)
    hoxel_sources(${ARGN})
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY hoxel_emulator APPEND PROPERTY COMPILE_OPTIONS
                 $<$<CONFIG:Release>:-O3>)
endfunction()

# Adds source files to what tests, benchmarks and fuzz targets share. The fuzz build leaves them uncounted: the headless
# host, the scratch folders and the runs of a script do the same at every input, and the seeds are made once.
function(hoxel_test_support)
    target_sources(hoxel_support PRIVATE ${ARGN})
    if(HOXEL_FUZZ)
        set_property(SOURCE ${ARGN} TARGET_DIRECTORY hoxel_support APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize-coverage=inline-8bit-counters,pc-table,indirect-calls,trace-cmp)
    endif()
endfunction()

# A program in build/tests that runs the emulator on the headless host.
function(hoxel_test_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE "$<LINK_GROUP:RESCAN,hoxel_support,hoxel_emulator>")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
endfunction()

# The GoogleTest program build/tests/NAME_test. CTest runs each of its tests in a process of its own.
function(hoxel_test name)
    hoxel_test_program(${name}_test ${ARGN})
    target_link_libraries(${name}_test PRIVATE GTest::gmock GTest::gtest_main)
    # Test code runs once: optimising it costs more than it saves.
    target_compile_options(${name}_test PRIVATE -O0)
    gtest_discover_tests(${name}_test TEST_PREFIX ${name}/ NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
