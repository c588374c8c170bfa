# `cmake --install`: the program, its private schema library, its resources under the data
# prefix, and what desktops read to list it, open ".dmva" archives with it and show its icon.
include(GNUInstallDirs)

set(DMV_APP_ID example.velmor_interactive.Domovia)
set(DMV_DATA_DIR ${CMAKE_INSTALL_DATADIR}/domovia)
set(DMV_PRIVATE_LIB_DIR ${CMAKE_INSTALL_LIBDIR}/domovia)
set(DMV_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/Resources/Desktop)

# The installed program looks for its resources from its own folder.
file(RELATIVE_PATH DMV_INSTALLED_RESOURCES /${CMAKE_INSTALL_BINDIR} /${DMV_DATA_DIR})
target_compile_definitions(dmv_platform PRIVATE DMV_INSTALLED_RESOURCES="${DMV_INSTALLED_RESOURCES}")

file(RELATIVE_PATH DMV_RPATH /${CMAKE_INSTALL_BINDIR} /${DMV_PRIVATE_LIB_DIR})
set_target_properties(domovia PROPERTIES INSTALL_RPATH "$ORIGIN/${DMV_RPATH}")
install(TARGETS domovia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dmv_schema)
  install(TARGETS dmv_schema LIBRARY DESTINATION ${DMV_PRIVATE_LIB_DIR} NAMELINK_SKIP)
endif()

# Fonts stay links into the Debian font packages the program depends on.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Resources/ DESTINATION ${DMV_DATA_DIR}
        PATTERN "Desktop" EXCLUDE
        PATTERN "README.md" EXCLUDE)

install(FILES ${DMV_DESKTOP_DIR}/${DMV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DMV_DESKTOP_DIR}/${DMV_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${DMV_DESKTOP_DIR}/${DMV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${DMV_DESKTOP_DIR}/domovia.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${DMV_APP_ID}.svg)
foreach(size IN LISTS DMV_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${DMV_APP_ID}.png)
endforeach()
