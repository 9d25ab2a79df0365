# A program's help collection, built at build time into help/ of the
# application folder, where the program hands it to Qt Assistant.
include_guard(GLOBAL)

find_program(QHELPGENERATOR_PROGRAM NAMES qhelpgenerator
    HINTS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin)

# zyn_help_collection(<target> PROJECT <x.qhp> COLLECTION <y.qhcp> PAGES ... WHOSE <text>)
# Makes <x>.qch from the help project and <y>.qhc from the collection
# project, both from files of the calling folder.  Without qhelpgenerator
# the program still builds; its help viewer then reports the missing
# collection.  WHOSE names the program in the status message.
function(zyn_help_collection target)
    cmake_parse_arguments(ARG "" "PROJECT;COLLECTION;WHOSE" "PAGES" ${ARGN})
    if(NOT QHELPGENERATOR_PROGRAM)
        message(STATUS "qhelpgenerator not found: ${ARG_WHOSE} help collection is not built")
        return()
    endif()
    get_filename_component(qch_name "${ARG_PROJECT}" NAME_WE)
    get_filename_component(qhc_name "${ARG_COLLECTION}" NAME_WE)
    set(help_dir "${ZYN_APP_DIR}/help")
    set(qch "${help_dir}/${qch_name}.qch")
    set(qhc "${help_dir}/${qhc_name}.qhc")
    set(inputs "")
    foreach(source ${ARG_PROJECT} ${ARG_COLLECTION} ${ARG_PAGES})
        list(APPEND inputs "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endforeach()
    # The collection registers the .qch by a path relative to itself, so both
    # are made in help/ and the application folder can be copied as a whole.
    add_custom_command(OUTPUT "${qhc}" "${qch}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${help_dir}"
        COMMAND ${CMAKE_COMMAND} -E remove -f "${qhc}" "${qch}"
        COMMAND ${QHELPGENERATOR_PROGRAM} -s "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_PROJECT}" -o "${qch}"
        COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_COLLECTION}"
                "${help_dir}/${ARG_COLLECTION}"
        COMMAND ${QHELPGENERATOR_PROGRAM} -s "${help_dir}/${ARG_COLLECTION}" -o "${qhc}"
        COMMAND ${CMAKE_COMMAND} -E remove -f "${help_dir}/${ARG_COLLECTION}"
        DEPENDS ${inputs}
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${qhc}" "${qch}")
endfunction()
