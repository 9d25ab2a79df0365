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
set(script "#!/bin/sh
# Made by cmake/ZynMoc.cmake: moc without the compiler's include folders.
for arg do
    shift
    case \"\$arg\" in
${dropped}        *) set -- \"\$@\" \"\$arg\" ;;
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
