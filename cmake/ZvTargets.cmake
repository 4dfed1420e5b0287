# zv_library(<target> [QT] [FILES <units...>] [EXCLUDE <units...>] [DEPS <libs...>])
#   One library per folder, built from every .cpp/.h in the calling folder (not sub-folders).
#   QT turns on moc for Qt code; plain C++ folders leave it off.
#   A folder split in two targets names its units (base names: the .h and .cpp of each): FILES builds
#   the target from those units only, EXCLUDE leaves them out.
function(zv_library target)
    cmake_parse_arguments(ZV "QT" "" "FILES;EXCLUDE;DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(ZV_FILES OR ZV_EXCLUDE)
        set(named)
        foreach(unit IN LISTS ZV_FILES ZV_EXCLUDE)
            list(APPEND named ${CMAKE_CURRENT_SOURCE_DIR}/${unit}.h ${CMAKE_CURRENT_SOURCE_DIR}/${unit}.cpp)
        endforeach()
        if(ZV_FILES)
            set(kept)
            foreach(f IN LISTS srcs)
                if(f IN_LIST named)
                    list(APPEND kept ${f})
                endif()
            endforeach()
            set(srcs ${kept})
        else()
            list(REMOVE_ITEM srcs ${named})
        endif()
    endif()
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(NOT cpps)
        # A folder whose first code has not landed yet.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ZV_DEPS})
        return()
    endif()
    add_library(${target} STATIC ${srcs})
    if(ZV_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    endif()
    # Includes are written from the tree's root: #include "platform/os/Paths.h"
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ZV_DEPS})
endfunction()

# zv_test(<target> LABEL <label> [QT] [DEPS <libs...>])
#   One test binary per tests/ folder, built from every .cpp in it, registered with CTest.
#   GoogleTest binaries get gtest_main unless the folder has a main.cpp of its own.
function(zv_test target)
    cmake_parse_arguments(ZV "QT" "LABEL" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB cpps CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT cpps)
        return()
    endif()
    add_executable(${target} ${srcs})
    if(ZV_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ZV_DEPS} GTest::gtest GTest::gmock)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${target} PRIVATE
        ZV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
        ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        ZV_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
    add_test(NAME ${target} COMMAND ${target})
    # The largest binaries start a database or a responder per case and run several minutes on a loaded
    # machine; the limit is there to stop a hung test, not to time a slow one.
    set_tests_properties(${target} PROPERTIES
        LABELS "${ZV_LABEL}"
        TIMEOUT 1200
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;FIREBIRD_LOCK=${CMAKE_BINARY_DIR}/fblock")
endfunction()

# zv_embutir_texto(<target> <file> <function> <namespace>)
#   Compiles the bytes of a data file into the target, returned by <namespace>::<function>() as a
#   std::string_view; the file is embedded again whenever it changes.
function(zv_embutir_texto target arquivo funcao ns)
    set(saida ${CMAKE_CURRENT_BINARY_DIR}/${funcao}.cpp)
    add_custom_command(OUTPUT ${saida}
        COMMAND ${CMAKE_COMMAND} -DENTRADA=${arquivo} -DSAIDA=${saida} -DFUNCAO=${funcao} -DNAMESPACE=${ns}
                -P ${CMAKE_SOURCE_DIR}/cmake/EmbutirTexto.cmake
        DEPENDS ${arquivo} ${CMAKE_SOURCE_DIR}/cmake/EmbutirTexto.cmake
        COMMENT "Embedding ${arquivo}")
    target_sources(${target} PRIVATE ${saida})
    set_source_files_properties(${saida} PROPERTIES COMPILE_OPTIONS -Wno-error)
endfunction()

# zv_generated_not_werror(<dir>)
#   The moc output of every target below <dir> compiled without -Werror: generated code is not ours to fix.
function(zv_generated_not_werror dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(automoc ${t} AUTOMOC)
        if(automoc)
            get_target_property(bin ${t} BINARY_DIR)
            set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp DIRECTORY ${dir}
                                        PROPERTIES COMPILE_OPTIONS -Wno-error)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(d IN LISTS subdirs)
        zv_generated_not_werror(${d})
    endforeach()
endfunction()

# zv_check_no_widgets(<target>...)
#   Stops the configuration when a target links Qt Widgets, itself or through any library it links
#   (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES, followed to the end), naming the chain that does.
function(zv_check_no_widgets)
    foreach(target IN LISTS ARGN)
        set(pending ${target})
        set(seen)
        set(via_${target} ${target})
        while(pending)
            list(POP_FRONT pending t)
            if(t IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${t})
            get_target_property(real ${t} ALIASED_TARGET)
            if(NOT real)
                set(real ${t})
            endif()
            if(t MATCHES "^Qt[0-9]*::Widgets$" OR real MATCHES "^Qt[0-9]*::Widgets$")
                message(FATAL_ERROR "${target} must not link Qt Widgets, but does: ${via_${t}}")
            endif()
            set(links)
            get_target_property(imported ${real} IMPORTED)
            if(NOT imported)
                get_target_property(own ${real} LINK_LIBRARIES)
                if(own)
                    list(APPEND links ${own})
                endif()
            endif()
            get_target_property(iface ${real} INTERFACE_LINK_LIBRARIES)
            if(iface)
                list(APPEND links ${iface})
            endif()
            # Generator expressions ($<LINK_ONLY:...>) are read for the target names they hold.
            string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" names "${links}")
            foreach(n IN LISTS names)
                if(TARGET ${n} AND NOT n IN_LIST seen)
                    if(NOT DEFINED via_${n})
                        set(via_${n} "${via_${t}} -> ${n}")
                    endif()
                    list(APPEND pending ${n})
                endif()
            endforeach()
        endwhile()
    endforeach()
endfunction()
