# Language level, warnings, sanitizers and the tools that make a build quick.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_CHECKED "-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")

# Records are filled by designated initialisers that leave most members at their defaults.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
if(HOXEL_WERROR)
    add_compile_options(-Werror)
endif()

if(HOXEL_SANITIZE)
    # The processor cores inline thousands of accesses; checks made by calls keep their compile time in bounds.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                        $<$<CXX_COMPILER_ID:GNU>:--param=asan-instrumentation-with-call-threshold=200>)
    add_link_options(-fsanitize=address,undefined)
endif()
# Sets `option` to the compiler's option that leaves the functions and files of the list `name`.txt, beside this file,
# out of coverage. Neither the build nor the compiler cache sees a list that a command line names, and a macro would
# not do, since the cache leaves the macros out of what it compares once it has the preprocessed text; so the build
# compiles with a copy of the list in the build folder whose name holds its digest: a change to the list then
# compiles again every file that it is given to. The copy is named from the build folder, where every compile runs,
# so that the cache serves every copy of the tree.
function(hoxel_coverage_ignorelist name option)
    set(list ${PROJECT_SOURCE_DIR}/cmake/${name}.txt)
    file(MD5 ${list} digest)
    configure_file(${list} ${CMAKE_BINARY_DIR}/${name}-${digest}.txt COPYONLY)
    set(${option} -fsanitize-coverage-ignorelist=${name}-${digest}.txt PARENT_SCOPE)
endfunction()

if(HOXEL_FUZZ)
    hoxel_coverage_ignorelist(fuzz-uncounted uncounted)
    add_compile_options(-fsanitize=fuzzer-no-link ${uncounted})
endif()

find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()
find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# The libraries never leave the build tree, so their archives need only name the objects.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <OBJECTS>")
