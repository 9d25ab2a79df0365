# Every header of the tree compiles on its own.  A header that leans on
# what its includers happened to include first breaks the first new file
# that includes it alone, and the precompiled Qt headers of the GCC build
# hide such a header until a build without them (the clang fuzz build)
# meets it.
#
# zyn_header_check() makes one translation unit per header, holding only
# its #include, and checks them all in the object library
# zyn_header_check, without the precompiled headers and with the include
# paths, definitions and options of the target the header belongs to (the
# target listing it among its sources, else a target of its folder).  Only
# the parsing matters, and that is most of what a compile costs, so each
# unit is parsed and not compiled (-fsyntax-only, the object file left
# empty), by clang where it is installed: it parses the Qt headers in about
# two thirds of GCC's time, and is the compiler of the fuzz build whose
# breakage the check is there to catch.  Where clang is missing the build's
# own compiler parses them.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/ZynCMakeHelpers.cmake")

# The check guards the builds without the precompiled headers (the clang
# fuzz build, -DZYN_PCH=OFF), so it is on in those and asked for elsewhere
# (-DZYN_HEADER_CHECK=ON): parsing 400 headers with all their Qt headers
# costs a two-core machine several minutes of every fresh build, for a
# fault that only those builds meet.
if(ZYN_FUZZ OR NOT ZYN_PCH)
    set(zyn_header_check_default ON)
else()
    set(zyn_header_check_default OFF)
endif()
option(ZYN_HEADER_CHECK "Compile every header of the tree on its own" ${zyn_header_check_default})
find_program(ZYN_HEADER_CHECK_COMPILER NAMES clang++ DOC "The compiler that parses the header check units")

# zyn_header_parser(out): writes the launcher of the header check units and
# names it in out.  It runs the parser in place of the compiler it is handed
# and leaves the object file empty.
function(zyn_header_parser out)
    set(parser "${CMAKE_CXX_COMPILER}")
    if(ZYN_HEADER_CHECK_COMPILER)
        set(parser "${ZYN_HEADER_CHECK_COMPILER}")
    endif()
    set(script "#!/bin/sh
# Made by cmake/ZynHeaderCheck.cmake: parses a header check unit with
# ${parser} in place of the compiler it is handed ($1), and leaves the
# object file empty.
shift
object=
for arg do
    shift
    if [ \"\$object\" = - ]; then
        object=\"\$arg\"
        continue
    fi
    case \"\$arg\" in
        -o) object=- ;;
        *) set -- \"\$@\" \"\$arg\" ;;
    esac
done
\"${parser}\" -fsyntax-only \"\$@\" || exit
: > \"\$object\"
")
    set(launcher "${CMAKE_BINARY_DIR}/zyn-header-parse")
    zyn_write_script("${launcher}" "${script}")
    set(${out} "${launcher}" PARENT_SCOPE)
endfunction()

function(zyn_header_check)
    if(NOT ZYN_HEADER_CHECK)
        return()
    endif()
    zyn_targets_below("${PROJECT_SOURCE_DIR}" targets)
    # Header -> owner, first by the owners' source lists, then by folder.
    set(headers "")
    set(folder_owners "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR target MATCHES "^zyn_pch_")
            continue()
        endif()
        get_target_property(source_dir ${target} SOURCE_DIR)
        string(MAKE_C_IDENTIFIER "${source_dir}" folder_key)
        if(NOT DEFINED owner_of_folder_${folder_key})
            set(owner_of_folder_${folder_key} ${target})
        endif()
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            if(NOT source MATCHES "\\.h$" OR source MATCHES "\\$<")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            string(MAKE_C_IDENTIFIER "${path}" key)
            if(NOT DEFINED owner_of_${key} AND EXISTS "${path}")
                # A header its own target cannot compile alone (it is for
                # the users that link more) names one of them.
                get_property(named SOURCE "${path}" DIRECTORY "${source_dir}" PROPERTY ZYN_HEADER_OWNER)
                if(named AND TARGET ${named})
                    set(owner_of_${key} ${named})
                else()
                    set(owner_of_${key} ${target})
                endif()
                list(APPEND headers "${path}")
            endif()
        endforeach()
    endforeach()
    file(GLOB_RECURSE all_headers LIST_DIRECTORIES false CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/configtool/*.h" "${PROJECT_SOURCE_DIR}/designer/*.h"
         "${PROJECT_SOURCE_DIR}/server/*.h" "${PROJECT_SOURCE_DIR}/monitor/*.h"
         "${PROJECT_SOURCE_DIR}/shared/*.h" "${PROJECT_SOURCE_DIR}/testing/*.h"
         "${PROJECT_SOURCE_DIR}/bench/*.h")
    foreach(path ${all_headers})
        string(MAKE_C_IDENTIFIER "${path}" key)
        if(DEFINED owner_of_${key})
            continue()
        endif()
        get_filename_component(folder "${path}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "${folder}" folder_key)
        # A folder of headers without a target of its own names the target
        # whose build they belong to (ZYN_HEADER_OWNER).
        set(named "")
        if(EXISTS "${folder}/CMakeLists.txt")
            get_property(named DIRECTORY "${folder}" PROPERTY ZYN_HEADER_OWNER)
        endif()
        if(named AND TARGET ${named})
            set(owner_of_${key} ${named})
            list(APPEND headers "${path}")
        elseif(DEFINED owner_of_folder_${folder_key})
            set(owner_of_${key} ${owner_of_folder_${folder_key}})
            list(APPEND headers "${path}")
        else()
            message(WARNING "header check: no target of the folder of ${path}")
        endif()
    endforeach()

    # Test programs, fake peers and benches take their helpers' headers from whichever
    # test includes them; the check keeps to the headers that programs and
    # libraries are built from.
    # Matched below the source folder only: a checkout that lies in a folder
    # named like one of these must not lose every header.
    string(REGEX REPLACE "([][+.*()^$|\\?])" "\\\\\\1" source_pattern "${PROJECT_SOURCE_DIR}")
    list(FILTER headers EXCLUDE REGEX "^${source_pattern}/(.*/)?(tests|testing|bench)/")
    set(units "")
    foreach(path ${headers})
        string(MAKE_C_IDENTIFIER "${path}" key)
        set(owner ${owner_of_${key}})
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        string(REGEX REPLACE "\\.h$" ".cpp" unit "${CMAKE_BINARY_DIR}/header_check/${relative}")
        set(content "#include \"${path}\"\n")
        if(EXISTS "${unit}")
            file(READ "${unit}" old)
        else()
            set(old "")
        endif()
        if(NOT old STREQUAL content)
            file(WRITE "${unit}" "${content}")
        endif()
        get_target_property(owner_binary_dir ${owner} BINARY_DIR)
        set_source_files_properties("${unit}" PROPERTIES
            INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>;${owner_binary_dir}/${owner}_autogen/include"
            COMPILE_DEFINITIONS "$<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>"
            COMPILE_OPTIONS "$<TARGET_PROPERTY:${owner},COMPILE_OPTIONS>")
        list(APPEND units "${unit}")
    endforeach()
    list(LENGTH units count)
    zyn_header_parser(launcher)
    message(STATUS "header check: ${count} headers, each parsed on its own")
    add_library(zyn_header_check OBJECT ${units})
    set_target_properties(zyn_header_check PROPERTIES
        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF DISABLE_PRECOMPILE_HEADERS ON UNITY_BUILD OFF
        CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()
