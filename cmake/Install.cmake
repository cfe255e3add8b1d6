# Desktop install: the program and its Resources folder side by side under
# lib/kestrova (the program finds Resources beside its executable), a
# launcher link in bin, the desktop entry, the document type and the icons
# the program's own icon mode draws.
include(GNUInstallDirs)

set(KESTROVA_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/kestrova)
install(TARGETS kestrova RUNTIME DESTINATION ${KESTROVA_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Resources/ DESTINATION ${KESTROVA_INSTALL_DIR}/Resources)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${KESTROVA_INSTALL_DIR}/kestrova \"\${bin}/kestrova\" SYMBOLIC)
")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/kestrova.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/kestrova-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kestrova.xml)

# The icon set is drawn by the built program; hicolor takes the sizes up to 512.
set(KESTROVA_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${KESTROVA_ICON_DIR}/icon_512x512.png
  COMMAND kestrova --make-icon ${KESTROVA_ICON_DIR}
  DEPENDS kestrova
  COMMENT "Drawing the application icons")
add_custom_target(kestrova_icons ALL DEPENDS ${KESTROVA_ICON_DIR}/icon_512x512.png)
foreach(pair "16;16x16" "32;32x32" "64;32x32@2x" "128;128x128" "256;256x256" "512;512x512")
  list(GET pair 0 size)
  list(GET pair 1 name)
  install(FILES ${KESTROVA_ICON_DIR}/icon_${name}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kestrova.png)
endforeach()

# The desktop learns of the document type and the icons: the MIME database
# and the hicolor icon cache of the prefix are brought up to date when the
# tools are there. A staged install (DESTDIR, as package builds make) leaves
# this to the package manager, which updates them on the target system.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(share \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    find_program(kestrova_update_mime update-mime-database)
    if(kestrova_update_mime)
      execute_process(COMMAND \"\${kestrova_update_mime}\" \"\${share}/mime\"
                      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
      if(failed)
        message(WARNING \"The MIME database in \${share}/mime was not updated: \${why}\")
      endif()
    endif()
    find_program(kestrova_update_icons gtk-update-icon-cache)
    if(kestrova_update_icons)
      execute_process(COMMAND \"\${kestrova_update_icons}\" --quiet --force --ignore-theme-index
                              \"\${share}/icons/hicolor\"
                      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
      if(failed)
        message(WARNING \"The icon cache in \${share}/icons/hicolor was not updated: \${why}\")
      endif()
    endif()
  endif()
")
