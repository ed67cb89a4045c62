# zarn_layer_folder(VAR): a folder of the build that holds only a link named after the current source
# folder, pointing at it. A library takes that folder as its include folder, so "core/x.hpp" is found
# in the libraries it links and nowhere else: a header of a layer above fails to compile.
function(zarn_layer_folder var)
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(folder ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${folder})
  if(NOT EXISTS ${folder}/${layer})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/${layer} SYMBOLIC)
  endif()
  set(${var} ${folder} PARENT_SCOPE)
endfunction()

# zarn_library(NAME [QT] LIBS...): one static library per source folder, from every .cpp in it (an
# interface library while the folder has none). LIBS are the libraries of the layers it may use. QT
# adds the folder's headers and forms (*.ui, found in forms/) with automatic moc and uic; uic connects
# nothing by name, and the generated form headers are on the include path of the library and its users.
function(zarn_library name)
  cmake_parse_arguments(L "QT" "" "" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  zarn_layer_folder(includes)
  if(sources)
    if(L_QT)
      file(GLOB_RECURSE qt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp
           ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
      list(APPEND sources ${qt_sources})
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${includes})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
    target_link_libraries(${name} PUBLIC ${L_UNPARSED_ARGUMENTS})
    if(L_QT)
      set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTOUIC_OPTIONS --no-autoconnection
                            AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/forms)
      target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${includes})
    target_link_libraries(${name} INTERFACE ${L_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# zarn_resources(LIBRARY QRC): the resource file compiled into an OBJECT target whose objects every
# program that links LIBRARY receives itself. From a static library the linker would drop them, since
# nothing names a symbol of theirs.
function(zarn_resources library qrc)
  add_library(${library}_resources OBJECT ${qrc})
  set_target_properties(${library}_resources PROPERTIES AUTORCC ON)
  target_link_libraries(${library}_resources PRIVATE Qt6::Core)
  target_link_libraries(${library} INTERFACE $<TARGET_OBJECTS:${library}_resources>)
  add_dependencies(${library} ${library}_resources)
endfunction()

# zarn_copy_folder(TARGET FROM TO): keeps a copy of the source folder FROM at TO, brought up to date
# whenever TARGET is built; several targets may share one copy.
function(zarn_copy_folder target from to)
  file(RELATIVE_PATH copy ${CMAKE_BINARY_DIR} ${to})
  string(MAKE_C_IDENTIFIER "copy_${copy}" copy)
  if(NOT TARGET ${copy})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${from}/*)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${copy}.stamp
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${from} ${to}
      COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/${copy}.stamp
      DEPENDS ${files} VERBATIM)
    add_custom_target(${copy} DEPENDS ${CMAKE_BINARY_DIR}/${copy}.stamp)
  endif()
  add_dependencies(${target} ${copy})
endfunction()

# zarn_test_folder(NAME LIBS...): the GoogleTest programs of one tests/ folder: every *_test.cpp in it
# goes into NAME_tests, every *_concurrency_test.cpp into NAME_concurrency_tests, which also runs
# under ThreadSanitizer.
function(zarn_test_folder name)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB_RECURSE concurrent CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_concurrency_test.cpp)
  set(plain ${all})
  if(concurrent)
    list(REMOVE_ITEM plain ${concurrent})
    zarn_gtest(${name}_concurrency_tests SOURCES ${concurrent} LIBS ${ARGN} LABELS concurrency)
  endif()
  if(plain)
    zarn_gtest(${name}_tests SOURCES ${plain} LIBS ${ARGN})
  endif()
endfunction()

# zarn_gtest(NAME SOURCES... LIBS ... [LABELS ...]): one GoogleTest executable under CTest.
# Every test runs with a temporary HOME and XDG folders, TZ=UTC and LC_ALL=C.UTF-8 (see tests/run_isolated.sh).
function(zarn_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
  target_link_libraries(${name} PRIVATE ${T_LIBS} zarn_process_objects GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}"
    ENVIRONMENT "ZARN_BINARY=$<TARGET_FILE:zarn>;ZARN_DUE_BINARY=$<TARGET_FILE:zarn-due>;ZARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# zarn_qtest(NAME SOURCES... LIBS ...): one Qt Test executable under CTest, offscreen.
function(zarn_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
  target_link_libraries(${name} PRIVATE ${T_LIBS} zarn_process_objects Qt6::Test)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
