# Helpers of the build's own CMake modules.
include_guard(GLOBAL)

# zyn_targets_below(dir out): the build-system targets of dir and the folders below it.
function(zyn_targets_below dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        zyn_targets_below("${subdir}" below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# zyn_compiled_targets_below(dir out): those of them that compile sources.
function(zyn_compiled_targets_below dir out)
    zyn_targets_below("${dir}" targets)
    set(compiled "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
            list(APPEND compiled ${target})
        endif()
    endforeach()
    set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# zyn_write_script(path content): an executable script of the build folder,
# written only when it changes, so that what runs it is not run again for
# nothing.
function(zyn_write_script path content)
    set(old "")
    if(EXISTS "${path}")
        file(READ "${path}" old)
    endif()
    if(NOT old STREQUAL content)
        get_filename_component(name "${path}" NAME)
        get_filename_component(dir "${path}" DIRECTORY)
        file(WRITE "${CMAKE_BINARY_DIR}/CMakeFiles/${name}" "${content}")
        file(COPY "${CMAKE_BINARY_DIR}/CMakeFiles/${name}" DESTINATION "${dir}"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                WORLD_READ WORLD_EXECUTE)
    endif()
endfunction()
