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
