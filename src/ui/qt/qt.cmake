# The Qt window (mokuren), the program's text viewer (mokuren-viewer) and its help window
# (mokuren-help), their data, and the install rules. Included from src/CMakeLists.txt.
set(MOKUREN_QT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MOKUREN_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
# Programs go to bin/ and their data to share/mokuren/ in the build tree as after installing, so
# each finds its siblings and the help file the same way in both.
set(MOKUREN_RUNTIME_DIR ${CMAKE_BINARY_DIR}/bin)
set(MOKUREN_SHARE_DIR ${CMAKE_BINARY_DIR}/share/mokuren)

function(mokuren_qt_target target)
  mokuren_warnings(${target})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  # "slots", "signals" and "emit" stay ordinary names: the program's state has a member "slots".
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${MOKUREN_DATA_DIR})
endfunction()

# The icon, at every size, built into each program.
set(MOKUREN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(MOKUREN_ICON_FILES)
foreach(size IN LISTS MOKUREN_ICON_SIZES)
  list(APPEND MOKUREN_ICON_FILES ${MOKUREN_DATA_DIR}/icons/hicolor/${size}x${size}/mokuren.png)
endforeach()
add_library(mokuren_icon STATIC ${MOKUREN_QT_DIR}/icon/app_icon.cpp)
target_link_libraries(mokuren_icon PUBLIC Qt6::Gui)
target_include_directories(mokuren_icon PUBLIC ${PROJECT_SOURCE_DIR}/src)
mokuren_qt_target(mokuren_icon)
qt_add_resources(mokuren_icon mokuren_icons PREFIX /mokuren BASE ${MOKUREN_DATA_DIR}
  FILES ${MOKUREN_ICON_FILES})

# The window and its services (everything but main()).
file(GLOB MOKUREN_QT_SOURCES CONFIGURE_DEPENDS ${MOKUREN_QT_DIR}/*.cpp)
list(REMOVE_ITEM MOKUREN_QT_SOURCES ${MOKUREN_QT_DIR}/main.cpp)
add_library(mokuren_qt STATIC ${MOKUREN_QT_SOURCES})
target_link_libraries(mokuren_qt PUBLIC mokuren_logic mokuren_icon Qt6::Widgets)
target_include_directories(mokuren_qt PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
mokuren_qt_target(mokuren_qt)

# Text decoding and the viewer's window.
file(GLOB MOKUREN_VIEWER_SOURCES CONFIGURE_DEPENDS ${MOKUREN_QT_DIR}/viewer/*.cpp)
list(REMOVE_ITEM MOKUREN_VIEWER_SOURCES ${MOKUREN_QT_DIR}/viewer/viewer_main.cpp)
add_library(mokuren_viewer_ui STATIC ${MOKUREN_VIEWER_SOURCES})
target_link_libraries(mokuren_viewer_ui PUBLIC mokuren_icon Qt6::Widgets lha_common)
target_include_directories(mokuren_viewer_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
mokuren_qt_target(mokuren_viewer_ui)

# The help file reader and the help window.
file(GLOB MOKUREN_HELP_SOURCES CONFIGURE_DEPENDS ${MOKUREN_QT_DIR}/help/*.cpp)
list(REMOVE_ITEM MOKUREN_HELP_SOURCES ${MOKUREN_QT_DIR}/help/help_main.cpp)
add_library(mokuren_help_ui STATIC ${MOKUREN_HELP_SOURCES})
target_link_libraries(mokuren_help_ui PUBLIC mokuren_icon Qt6::Widgets)
target_include_directories(mokuren_help_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
mokuren_qt_target(mokuren_help_ui)

add_executable(mokuren ${MOKUREN_QT_DIR}/main.cpp)
target_link_libraries(mokuren PRIVATE mokuren_qt mokuren_platform lha_programs)
mokuren_program_rpath(mokuren)
mokuren_qt_target(mokuren)

add_executable(mokuren-viewer ${MOKUREN_QT_DIR}/viewer/viewer_main.cpp)
target_link_libraries(mokuren-viewer PRIVATE mokuren_viewer_ui)
mokuren_qt_target(mokuren-viewer)

find_package(Qt6 COMPONENTS Network REQUIRED)
add_executable(mokuren-help ${MOKUREN_QT_DIR}/help/help_main.cpp)
target_link_libraries(mokuren-help PRIVATE mokuren_help_ui Qt6::Network)
mokuren_qt_target(mokuren-help)

set_target_properties(mokuren mokuren-viewer mokuren-help PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MOKUREN_RUNTIME_DIR})
add_dependencies(mokuren mokuren-viewer mokuren-help)

configure_file(${MOKUREN_DATA_DIR}/help/MKR9708.hlp ${MOKUREN_SHARE_DIR}/MKR9708.hlp COPYONLY)

include(GNUInstallDirs)
install(TARGETS mokuren mokuren-viewer mokuren-help RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MOKUREN_DATA_DIR}/help/MKR9708.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/mokuren)
install(FILES ${MOKUREN_DATA_DIR}/mokuren.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS MOKUREN_ICON_SIZES)
  install(FILES ${MOKUREN_DATA_DIR}/icons/hicolor/${size}x${size}/mokuren.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${MOKUREN_DATA_DIR}/icons/mokuren.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${MOKUREN_DATA_DIR}/icons/mokuren.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
