# Precompiled Qt headers: nearly every file of the tree parses the same Qt
# headers, and every test the whole QtTest module, which is most of what a
# compile costs.  Two headers are precompiled once per build and reused by
# every library, program and test (zyn_precompile).
#
# GCC takes a precompiled header only where every macro given on the command
# line when it was made is given alike, and no macro it looks at differs
# (otherwise it warns "not used because" and reads the headers as text), so
# each donor is made with a subset of what its users all have: Qt5::Core's
# definitions and, for tests, those QtTest looks at, which every test has
# through zyn_testing.  Clang refuses a macro that differs outright: the
# precompiled headers are for GCC builds, where clang makes only the tests'
# header, for the tests it compiles (cmake/ZynTestCompiler.cmake).
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    option(ZYN_PCH "Precompile the common Qt headers" ON)
else()
    set(ZYN_PCH OFF)
endif()

# The Qt headers most files of the libraries include.
set(ZYN_PCH_QT_HEADERS
    <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QByteArray>
    <QObject> <QPointer> <QTimer> <QFile> <QDir> <QFileInfo> <QDateTime>
    <QDebug> <QCoreApplication> <QSettings>
    <QSqlDatabase> <QSqlQuery> <QSqlError> <QSqlRecord> <QSqlTableModel>
    <QWidget> <QDialog> <QPushButton> <QLabel> <QComboBox> <QLineEdit>
    <QAction> <QVBoxLayout> <QHBoxLayout> <QStandardItemModel> <QTableView>
    <QHeaderView> <QTableWidget> <QPainter> <QApplication>)

# zyn_pch_donor(name HEADERS ... LIBS ... OPTIONS ...): a target whose only
# work is the precompiled header; LIBS bring the macros the header is made
# with, OPTIONS the code options its users compile with.
function(zyn_pch_donor name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
    set(source "${CMAKE_BINARY_DIR}/${name}.cpp")
    if(NOT EXISTS "${source}")
        file(WRITE "${source}" "// Compiled so that the precompiled header of ${name} is made.\n")
    endif()
    add_library(${name} OBJECT "${source}")
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_compile_options(${name} PRIVATE ${ZYN_WARNINGS} ${ARG_OPTIONS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    # The headers of the other modules without their definitions.
    foreach(module Gui Widgets Sql)
        target_include_directories(${name} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt5::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(ZYN_PCH)
    zyn_pch_donor(zyn_pch_qt HEADERS ${ZYN_PCH_QT_HEADERS} LIBS Qt5::Core)
    zyn_pch_donor(zyn_pch_qttest HEADERS <QtTest> ${ZYN_PCH_QT_HEADERS}
        LIBS Qt5::Widgets Qt5::Network Qt5::Test OPTIONS ${ZYN_TEST_CODE_OPTIONS})
    # Made by the compiler of the tests' own code (cmake/ZynTestCompiler.cmake).
    zyn_test_compiler(zyn_pch_qttest)
endif()

# zyn_has_moc_header(target): sets zyn_has_moc_header to whether a header
# AUTOMOC reads for target declares a class for moc, whose output AUTOMOC
# compiles in the target's mocs_compilation.cpp (a source's own moc output
# is included by the source).  AUTOMOC reads the headers among the sources
# and the header beside each source, listed or not.
function(zyn_has_moc_header target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
        if(NOT source MATCHES "\\.(h|cpp)$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
        if(EXISTS "${header}")
            file(STRINGS "${header}" classes REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
            if(classes)
                set(zyn_has_moc_header TRUE PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set(zyn_has_moc_header FALSE PARENT_SCOPE)
endfunction()

# zyn_precompile(target QT|QTTEST): target compiles with the precompiled
# header of the libraries (QT) or of the tests (QTTEST).
function(zyn_precompile target kind)
    if(NOT ZYN_PCH)
        return()
    endif()
    if(kind STREQUAL "QTTEST")
        target_precompile_headers(${target} REUSE_FROM zyn_pch_qttest)
    else()
        target_precompile_headers(${target} REUSE_FROM zyn_pch_qt)
    endif()
    # A target's moc compilation is left empty when every class for moc is
    # declared in a source, whose moc output the source includes itself:
    # not worth loading the header for (half a second a target).  One with a
    # class declared in a header has that header's moc output compiled
    # there: that one takes the header (7 to 16 s each without it).
    zyn_has_moc_header(${target})
    if(NOT zyn_has_moc_header)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# zyn_precompile_programs_in(dir): every program of the folder and its
# subfolders compiles with the libraries' precompiled header.
function(zyn_precompile_programs_in dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            zyn_precompile(${target} QT)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        zyn_precompile_programs_in("${subdir}")
    endforeach()
endfunction()
