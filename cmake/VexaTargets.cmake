# How every library and test program of the engine is declared.
#
# A library sees only the headers of the libraries it declares. Each library gets an include
# root of its own in the build tree, holding one link NAME -> src/NAME, so that
# `#include "model/sheet.h"` resolves only for targets that link vexa_model. The src/ folder
# itself is never on an include path: an include that points up the layers, or to a library
# that is not declared, fails to build.
#
# The declared DEPENDS must be exactly the libraries that the target's files include: the
# configuration stops when one is included but not declared (it might only be reached through
# another library) or declared but never included.

set(VEXA_INCLUDE_ROOTS "${PROJECT_BINARY_DIR}/include")

# The include root of one folder: ROOT/NAME links to the folder.
function(vexa_include_root out name folder)
    set(root "${VEXA_INCLUDE_ROOTS}/${name}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${folder}" "${root}/${name}" SYMBOLIC)
    set(${out} "${root}" PARENT_SCOPE)
endfunction()

# The libraries that the files include, by folder name ("model" for "model/sheet.h").
function(vexa_included_libraries out)
    set(found "")
    foreach(file IN LISTS ARGN)
        file(STRINGS "${file}" lines REGEX "^#include \"[a-z_]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" library "${line}")
            list(APPEND found "${library}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Stops the configuration unless the declared libraries are exactly the included ones
# (leaving out the target's own folder and the names in IGNORE).
function(vexa_check_depends target declared included)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "IGNORE")
    list(REMOVE_ITEM included ${arg_IGNORE})
    set(missing ${included})
    set(unused ${declared})
    if(declared)
        list(REMOVE_ITEM missing ${declared})
    endif()
    if(included)
        list(REMOVE_ITEM unused ${included})
    endif()
    if(missing)
        message(FATAL_ERROR "${target} includes ${missing} without declaring it in DEPENDS")
    endif()
    if(unused)
        message(FATAL_ERROR "${target} declares ${unused} in DEPENDS but includes none of it")
    endif()
endfunction()

# vexa_library(NAME SOURCES file... [DEPENDS library...])
#   Builds vexa_NAME from the sources of src/NAME. DEPENDS names the libraries (without the
#   vexa_ prefix) that its files include; one that the folder's headers include is passed on
#   to the library's users, one that only its sources include stays private.
function(vexa_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
    set(target vexa_${name})
    add_library(${target} ${arg_SOURCES})
    vexa_include_root(root ${name} "${CMAKE_CURRENT_SOURCE_DIR}")
    target_include_directories(${target} PUBLIC "${root}")

    file(GLOB headers "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    vexa_included_libraries(byHeaders ${headers})
    vexa_included_libraries(byAll ${headers} ${arg_SOURCES})
    vexa_check_depends(${target} "${arg_DEPENDS}" "${byAll}" IGNORE ${name})
    foreach(dependency IN LISTS arg_DEPENDS)
        if(dependency IN_LIST byHeaders)
            target_link_libraries(${target} PUBLIC vexa_${dependency})
        else()
            target_link_libraries(${target} PRIVATE vexa_${dependency})
        endif()
    endforeach()
endfunction()

# vexa_program(NAME SOURCES file... DEPENDS library...)
#   An executable of src/: it links exactly the libraries its files include.
function(vexa_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
    add_executable(${name} ${arg_SOURCES})
    file(GLOB headers "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    vexa_included_libraries(included ${headers} ${arg_SOURCES})
    vexa_check_depends(${name} "${arg_DEPENDS}" "${included}")
    list(TRANSFORM arg_DEPENDS PREPEND vexa_)
    target_link_libraries(${name} PRIVATE ${arg_DEPENDS})
endfunction()

# The shared test helpers that the files include: what those include counts as included too.
function(vexa_support_headers out)
    set(found "")
    foreach(file IN LISTS ARGN)
        file(STRINGS "${file}" lines REGEX "^#include \"support/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^#include \"support/([^\"]+)\".*" "\\1" helper "${line}")
            list(APPEND found "${PROJECT_SOURCE_DIR}/tests/support/${helper}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# vexa_test(NAME SOURCES file... DEPENDS library...)
#   A GoogleTest program that links the libraries it includes and nothing more, so a
#   dependency the wrong way fails to build. Its files may include the shared test helpers
#   as "support/...".
function(vexa_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
    add_executable(${name} ${arg_SOURCES})
    vexa_include_root(support support "${PROJECT_SOURCE_DIR}/tests/support")
    target_include_directories(${name} PRIVATE "${support}")
    file(GLOB headers "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    vexa_support_headers(helpers ${headers} ${arg_SOURCES})
    vexa_included_libraries(included ${headers} ${arg_SOURCES} ${helpers})
    vexa_check_depends(${name} "${arg_DEPENDS}" "${included}" IGNORE support)
    list(TRANSFORM arg_DEPENDS PREPEND vexa_)
    target_link_libraries(${name} PRIVATE ${arg_DEPENDS} GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE VEXA_SHARED_DIR="${VEXA_SHARED_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
