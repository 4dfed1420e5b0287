# zv_library(<target> [QT] [DEPS <libs...>])
#   One library per folder, built from every .cpp/.h in the calling folder (not sub-folders).
#   QT turns on moc for Qt code; plain C++ folders leave it off.
function(zv_library target)
    cmake_parse_arguments(ZV "QT" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB cpps CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
    set_tests_properties(${target} PROPERTIES
        LABELS "${ZV_LABEL}"
        TIMEOUT 600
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
endfunction()
