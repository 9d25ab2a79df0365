# Build helpers shared by every folder of the tree.

set(ZYN_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# A test program's own code is compiled for a quick build, not for speed:
# it is calls into the libraries, which keep the build type's optimisation,
# and optimising its many expanded QCOMPARE and QTRY_ macros was about half
# of its compile time.  It carries no debug information either (a tenth of
# its compile and a third of its object's size): a failing test names its
# file and line itself, and the libraries' frames of a backtrace keep
# theirs.  The tests' precompiled header is made with the same options, or
# GCC would not take it (cmake/ZynPrecompiled.cmake).
set(ZYN_TEST_CODE_OPTIONS -O0 -g0)

include("${CMAKE_CURRENT_LIST_DIR}/ZynTestCompiler.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ZynPrecompiled.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ZynMoc.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ZynTestCosts.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ZynEarlyTests.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ZynUnity.cmake")

# zyn_library(name SOURCES ... LIBS ...): one static library per subsystem folder.
function(zyn_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${ZYN_WARNINGS})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    zyn_precompile(${name} QT)
    zyn_unity(${name})
endfunction()

# Test builds of the programs: the same program with the test message sink
# installed before main(), so a test that starts it reads its message boxes
# instead of blocking on them.  Tests copy programs from here (CTempAppFolder).
set(ZYN_TEST_PROGRAM_DIR "${CMAKE_BINARY_DIR}/testprograms")

# zyn_program(name SOURCES ... LIBS ...): a program of the application folder,
# and its test build <name>_testable (same file name, in ZYN_TEST_PROGRAM_DIR).
# The sources are compiled once, into <name>_objects, and linked into both:
# the test build differs only by the sink it links in.
function(zyn_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name}_objects OBJECT ${ARG_SOURCES})
    target_compile_options(${name}_objects PRIVATE ${ZYN_WARNINGS})
    target_link_libraries(${name}_objects PUBLIC ${ARG_LIBS})
    zyn_precompile(${name}_objects QT)
    zyn_unity(${name}_objects)

    add_executable(${name} $<TARGET_OBJECTS:${name}_objects>)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZYN_APP_DIR}"
        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    add_dependencies(${name} zyn_stage_data)

    add_executable(${name}_testable $<TARGET_OBJECTS:${name}_objects>
        "${PROJECT_SOURCE_DIR}/testing/InstallEnvironmentSinkAtStart.cpp")
    target_compile_options(${name}_testable PRIVATE ${ZYN_WARNINGS})
    target_link_libraries(${name}_testable PRIVATE ${ARG_LIBS} zyn_test_sink)
    set_target_properties(${name}_testable PROPERTIES
        OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY "${ZYN_TEST_PROGRAM_DIR}")
    # The sink, and what the end-to-end tests add to the test build.
    zyn_precompile(${name}_testable QT)
    # The few files a test build adds compile as one batch.
    zyn_unity(${name}_testable)
endfunction()

# Tests that bind the system's fixed ports.  Where this machine lets a
# process make a network namespace, each such test runs in a network of its
# own (testing/ownnetwork): its loopback and ports are its own, so these tests
# run side by side like any others.  Elsewhere CTest's resource locks
# "port_<number>" keep two tests that share a port from running at once.
# The probe runs the launcher's own code once, at configure time.
option(ZYN_OWN_NETWORK "Run each test that binds fixed ports in a network of its own" ON)
if(ZYN_OWN_NETWORK AND NOT DEFINED ZYN_OWN_NETWORK_WORKS)
    try_run(probe_exit probe_built "${CMAKE_BINARY_DIR}/own_network_probe"
        "${PROJECT_SOURCE_DIR}/testing/ownnetwork/OwnNetworkMain.cpp"
        ARGS --probe
        RUN_OUTPUT_VARIABLE probe_output)
    if(probe_built AND probe_exit EQUAL 0)
        set(ZYN_OWN_NETWORK_WORKS ON CACHE INTERNAL "")
    else()
        set(ZYN_OWN_NETWORK_WORKS OFF CACHE INTERNAL "")
        message(STATUS "Tests on fixed ports share one network and run one after another: ${probe_output}")
    endif()
endif()
if(ZYN_OWN_NETWORK AND ZYN_OWN_NETWORK_WORKS)
    set(ZYN_TESTS_IN_OWN_NETWORK true)
else()
    set(ZYN_TESTS_IN_OWN_NETWORK false)
endif()

# zyn_add_port_test(name PORTS ... COMMAND ...): add_test for a test that
# binds the listed fixed ports, kept apart from the others as above.
function(zyn_add_port_test name)
    cmake_parse_arguments(ARG "" "" "PORTS;COMMAND" ${ARGN})
    if(NOT ARG_PORTS)
        add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    elseif(ZYN_TESTS_IN_OWN_NETWORK)
        add_test(NAME ${name} COMMAND $<TARGET_FILE:zyn_own_network> ${ARG_COMMAND})
    else()
        add_test(NAME ${name} COMMAND ${ARG_COMMAND})
        list(REMOVE_DUPLICATES ARG_PORTS)
        list(TRANSFORM ARG_PORTS PREPEND "port_" OUTPUT_VARIABLE locks)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
endfunction()

# The fixed ports each program binds when it runs (testing/SystemPorts.h).
set(ZYN_PORTS_NZynCfg 21534 8091 8092 8093)
set(ZYN_PORTS_ZynServer 21534 2000 2009 5999 9002)
set(ZYN_PORTS_TavoMap 21534)
set(ZYN_PORTS_ZynFireClient 5678)

# zyn_test(name SOURCES ... LIBS ... PORTS ... PROGRAMS ... PARTS ...)
# One Qt Test executable registered with CTest, run headless.  PORTS lists the
# fixed system ports the test binds; no other test sees them (zyn_add_port_test).
# PROGRAMS names programs the test starts; they are built first and their path
# is passed in ZYN_APP_DIR.  The ports those programs bind are kept apart
# too: a program that took a port another test's fake peer listens on would
# take that test's datagrams.
# PARTS splits a long executable into CTest entries that run side by side:
# for each part P the entry name_P runs the test functions (or function:row)
# listed in the variable name_P, and no entry runs the whole; name_parts
# fails when a function or row is in no part.
function(zyn_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;PORTS;PROGRAMS;PARTS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${ZYN_WARNINGS} ${ZYN_TEST_CODE_OPTIONS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zyn_testing Qt5::Test)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    zyn_test_compiler(${name})
    target_compile_definitions(${name} PRIVATE
        ZYN_APP_DIR="${ZYN_APP_DIR}" ZYN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_dependencies(${name} zyn_stage_data)
    foreach(program ${ARG_PROGRAMS})
        add_dependencies(${name} ${program} ${program}_testable)
    endforeach()
    zyn_precompile(${name} QTTEST)
    zyn_direct_moc(${name})
    set(ports ${ARG_PORTS})
    foreach(program ${ARG_PROGRAMS})
        list(APPEND ports ${ZYN_PORTS_${program}})
    endforeach()
    if(ports)
        add_dependencies(${name} zyn_own_network)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(environment "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
    # The sanitizer build checks leaks in the test and in the programs it
    # starts, less what Qt's offscreen plugin keeps until the end.
    if(ZYN_FUZZ)
        list(APPEND environment "ASAN_OPTIONS=detect_leaks=1"
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testing/lsan-qt-offscreen.supp")
    endif()
    set(entries ${name})
    if(ARG_PARTS)
        list(TRANSFORM ARG_PARTS PREPEND "${name}_" OUTPUT_VARIABLE entries)
    endif()
    foreach(entry ${entries})
        set(functions)
        if(ARG_PARTS)
            set(functions ${${entry}})
            if(NOT functions)
                message(FATAL_ERROR "${entry}: no test functions listed for this part of ${name}")
            endif()
        endif()
        zyn_add_port_test(${entry} PORTS ${ports} COMMAND $<TARGET_FILE:${name}> ${functions})
        set_tests_properties(${entry} PROPERTIES
            ENVIRONMENT "${environment}"
            TIMEOUT ${ARG_TIMEOUT})
        zyn_test_cost(${entry})
        list(APPEND listed ${functions})
    endforeach()
    zyn_early_test(${name} ${entries})
    if(ARG_PARTS)
        list(JOIN listed "\n" listed)
        file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}_parts.txt" "${listed}\n")
        add_test(NAME ${name}_parts COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${name}>
            -DLISTED=${CMAKE_CURRENT_BINARY_DIR}/${name}_parts.txt -P ${PROJECT_SOURCE_DIR}/cmake/ZynTestParts.cmake)
        set_tests_properties(${name}_parts PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()

# add_subdirectory for each listed folder that exists: subsystems land one by one.
function(zyn_add_existing)
    foreach(dir ${ARGN})
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
