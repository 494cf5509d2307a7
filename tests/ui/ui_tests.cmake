# The Qt window's tests: offscreen widget tests (mokuren_ui_tests), and one run of the real
# program under Xvfb with a screenshot (mokuren_xvfb_test, label "xvfb"). Included from
# tests/CMakeLists.txt.
if(NOT TARGET mokuren_qt)
  return()
endif()
find_package(Qt6 COMPONENTS Gui Widgets Test)
if(NOT Qt6Test_FOUND)
  message(WARNING "Qt 6 Test not found: the window's tests are not built")
  return()
endif()

set(MOKUREN_UI_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB MOKUREN_UI_TEST_SOURCES CONFIGURE_DEPENDS ${MOKUREN_UI_TEST_DIR}/*_test.cpp)
list(REMOVE_ITEM MOKUREN_UI_TEST_SOURCES ${MOKUREN_UI_TEST_DIR}/xvfb_screenshot_test.cpp
  ${MOKUREN_UI_TEST_DIR}/xvfb_dnd_test.cpp)
add_executable(mokuren_ui_tests ${MOKUREN_UI_TEST_SOURCES} ${MOKUREN_UI_TEST_DIR}/ui_test_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/fake_platform.cpp)
target_link_libraries(mokuren_ui_tests PRIVATE mokuren_qt mokuren_help_ui mokuren_viewer_ui mokuren_logic
  Qt6::Test GTest::gtest GTest::gmock)
target_include_directories(mokuren_ui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(mokuren_ui_tests PRIVATE QT_NO_KEYWORDS
  MOKUREN_HELP_FILE="${PROJECT_SOURCE_DIR}/data/help/MKR9708.hlp"
  MOKUREN_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
mokuren_warnings(mokuren_ui_tests)
gtest_discover_tests(mokuren_ui_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 LABELS ui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# mokuren_xvfb_test(<test> <executable>): the executable under Xvfb with openbox managing its
# windows (label "xvfb"). Without xvfb-run it runs on the display it is given, and skips without
# one.
find_program(XVFB_RUN xvfb-run)
function(mokuren_xvfb_test name target)
  if(XVFB_RUN)
    add_test(NAME ${name}
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24 -dpi 96"
        ${MOKUREN_UI_TEST_DIR}/under_window_manager.sh $<TARGET_FILE:${target}>)
  else()
    add_test(NAME ${name} COMMAND ${target})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS xvfb TIMEOUT 180)
endfunction()

# The real program on generated archives under Xvfb, with openbox managing the window.
if(TARGET mokuren AND TARGET unlha)
  # A drag source of the tests' own, for dropping files on the window.
  add_executable(mokuren_drag_source ${MOKUREN_UI_TEST_DIR}/drag_source.cpp)
  target_link_libraries(mokuren_drag_source PRIVATE Qt6::Widgets)
  mokuren_warnings(mokuren_drag_source)
  add_executable(mokuren_xvfb_test ${MOKUREN_UI_TEST_DIR}/xvfb_screenshot_test.cpp)
  target_link_libraries(mokuren_xvfb_test PRIVATE Qt6::Gui GTest::gtest GTest::gtest_main)
  target_compile_definitions(mokuren_xvfb_test PRIVATE
    DRAG_SOURCE="$<TARGET_FILE:mokuren_drag_source>"
    MOKUREN_PROGRAM="$<TARGET_FILE:mokuren>" UNLHA_PATH="$<TARGET_FILE:unlha>"
    MOKUREN_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  mokuren_warnings(mokuren_xvfb_test)
  add_dependencies(mokuren_xvfb_test mokuren unlha mokuren_drag_source)
  mokuren_xvfb_test(xvfb_window_columns mokuren_xvfb_test)
endif()

# Drag and drop under Xvfb: the real program and a small drag source and drop target of the
# test's own (dnd_peer), driven by xdotool (label "xvfb").
if(TARGET mokuren AND TARGET unlha)
  add_executable(mokuren_dnd_peer ${MOKUREN_UI_TEST_DIR}/dnd_peer.cpp)
  target_link_libraries(mokuren_dnd_peer PRIVATE Qt6::Widgets)
  mokuren_warnings(mokuren_dnd_peer)
  add_executable(mokuren_xvfb_dnd_test ${MOKUREN_UI_TEST_DIR}/xvfb_dnd_test.cpp)
  target_link_libraries(mokuren_xvfb_dnd_test PRIVATE Qt6::Gui GTest::gtest GTest::gtest_main)
  target_compile_definitions(mokuren_xvfb_dnd_test PRIVATE
    MOKUREN_PROGRAM="$<TARGET_FILE:mokuren>" UNLHA_PATH="$<TARGET_FILE:unlha>"
    DND_PEER_PROGRAM="$<TARGET_FILE:mokuren_dnd_peer>")
  mokuren_warnings(mokuren_xvfb_dnd_test)
  add_dependencies(mokuren_xvfb_dnd_test mokuren unlha mokuren_dnd_peer)
  mokuren_xvfb_test(xvfb_drag_and_drop mokuren_xvfb_dnd_test)
endif()
