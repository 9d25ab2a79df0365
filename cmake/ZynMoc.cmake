# A leaner moc for AUTOMOC.  moc reads every header it can find through its
# include paths, and CMake hands it the compiler's own include folders too, so
# each run also reads the C++ standard library, which makes it about three
# times slower and changes nothing moc writes: Qt's classes and macros come
# from Qt's folders, which it keeps.  zyn-moc drops those folders and runs moc.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/ZynCMakeHelpers.cmake")

get_target_property(ZYN_REAL_MOC Qt5::moc IMPORTED_LOCATION)
set(ZYN_LEAN_MOC "${CMAKE_BINARY_DIR}/zyn-moc")

set(dropped "")
foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(APPEND dropped "        \"-I${dir}\") ;;\n")
endforeach()
#
# A source file (a test's own class, a class kept in its .cpp) is read with no
# include folders at all: what moc writes for the classes of a .cpp does not
# depend on the headers it includes (the same bytes for every such file of the
# tree), and following the Qt headers it includes was nearly all of the four
# seconds each test's moc took.  Headers keep Qt's folders: Q_INTERFACES needs
# the interface's declaration.  AUTOMOC names the file to read last.
set(script "#!/bin/sh
# Made by cmake/ZynMoc.cmake: moc without the compiler's include folders, and
# a source file read without any.
for source do :; done
for arg do
    shift
    case \"\$arg\" in
${dropped}        -I*) case \"\$source\" in *.cpp) ;; *) set -- \"\$@\" \"\$arg\" ;; esac ;;
        *) set -- \"\$@\" \"\$arg\" ;;
    esac
done
exec \"${ZYN_REAL_MOC}\" \"\$@\"
")
# Written only when it changes: a newer moc makes AUTOMOC run again on everything.
zyn_write_script("${ZYN_LEAN_MOC}" "${script}")

# zyn_use_lean_moc(dir): every AUTOMOC target of dir and the folders below it
# runs zyn-moc.
function(zyn_use_lean_moc dir)
    zyn_compiled_targets_below("${dir}" targets)
    foreach(target ${targets})
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${ZYN_LEAN_MOC}")
        endif()
    endforeach()
endfunction()

# zyn_direct_moc(target): a test whose moc output is all included by its own
# sources runs moc on those sources itself, without AUTOMOC.  AUTOMOC would
# give each test a step that scans its files and asks the compiler for its
# macros, and a mocs_compilation.cpp compiled with nothing in it: a quarter
# of a minute of a two-core build over the tests, for no object.  A test with
# a class declared in a header, whose moc output AUTOMOC compiles apart,
# keeps AUTOMOC.  moc reads the source as zyn-moc does, with the target's
# macros and no include folders, so it writes what AUTOMOC would.
function(zyn_direct_moc target)
    zyn_has_moc_header(${target})
    if(zyn_has_moc_header)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(mocked "")
    foreach(source ${sources})
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        get_filename_component(base "${path}" NAME_WE)
        file(STRINGS "${path}" includes REGEX "^#include \"${base}\\.moc\"")
        if(includes)
            list(APPEND mocked "${path}")
        endif()
    endforeach()
    # A resource keeps its own step, which AUTOMOC does not run; a form
    # keeps the scan that finds its includer.
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    if(NOT sources MATCHES "\\.ui(;|$)")
        set_target_properties(${target} PROPERTIES AUTOUIC OFF)
    endif()
    set(output_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_moc")
    set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    foreach(path ${mocked})
        get_filename_component(base "${path}" NAME_WE)
        set(output "${output_dir}/${base}.moc")
        add_custom_command(OUTPUT "${output}"
            COMMAND "${ZYN_LEAN_MOC}" "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
                -o "${output}" "${path}"
            DEPENDS "${path}" "${ZYN_LEAN_MOC}" "${ZYN_REAL_MOC}"
            COMMENT "Running moc on ${base}.cpp"
            COMMAND_EXPAND_LISTS VERBATIM)
        target_sources(${target} PRIVATE "${output}")
    endforeach()
    target_include_directories(${target} PRIVATE "${output_dir}")
endfunction()
