# What `cmake --install` puts under the prefix, in the folders Linux hosts and desktops search:
# the plug-in bundles in lib/vst3 and lib/lv2, the Standalone apps and morvane-render in bin,
# desktop entries with icons, morvane-render's man page, and the licence and user's guide.
# `cmake --build build --target uninstall` removes it all again (tools/uninstall.sh).

include(GNUInstallDirs)

# Hosts look in lib/vst3 and lib/lv2 under /usr and /usr/local, never in a multiarch folder, and
# in ~/.vst3 and ~/.lv2 for a user: an install for one user names those (README, "Install").
set(MORVANE_INSTALL_VST3_DIR lib/vst3 CACHE STRING "Folder for the VST3 bundles, under the prefix unless absolute")
set(MORVANE_INSTALL_LV2_DIR lib/lv2 CACHE STRING "Folder for the LV2 bundles, under the prefix unless absolute")
set(MORVANE_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/morvane)
set(packaging "${PROJECT_SOURCE_DIR}/packaging")

# Each bundle as JUCE lays it out, its binary installed as a target so that an install with
# --strip (and the package) strips it. A plug-in is loaded, never run: its binary is not executable.
set(morvane_plugin_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(edition Morvane MorvaneMC)
    string(TOLOWER ${edition} name)
    install(TARGETS ${edition}_VST3
            LIBRARY DESTINATION ${MORVANE_INSTALL_VST3_DIR}/${edition}.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux
            PERMISSIONS ${morvane_plugin_permissions})
    set(lv2_bundle ${MORVANE_INSTALL_LV2_DIR}/${edition}.lv2)
    install(TARGETS ${edition}_LV2 LIBRARY DESTINATION ${lv2_bundle} PERMISSIONS ${morvane_plugin_permissions})
    foreach(turtle manifest dsp ui)
        install(FILES "$<TARGET_FILE_DIR:${edition}_LV2>/${turtle}.ttl" DESTINATION ${lv2_bundle})
    endforeach()

    install(TARGETS ${edition}_Standalone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES "${packaging}/${name}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES "${packaging}/${name}.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()

install(TARGETS morvane-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man page is made from `morvane-render --help` and `--version` on every build of the
# renderer, so the two cannot drift; gzip -n keeps the file the same from build to build.
# Sanitizer builds, which nobody installs, leave it out rather than run their renderer here.
find_program(MORVANE_GZIP gzip REQUIRED)
find_program(MORVANE_HELP2MAN help2man)
if(MORVANE_HELP2MAN AND NOT MORVANE_SANITIZER)
    set(man_page "${CMAKE_BINARY_DIR}/man/morvane-render.1")
    add_custom_command(OUTPUT "${man_page}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND "${MORVANE_HELP2MAN}" --no-info --no-discard-stderr --section 1
                --name "render audio files through the Morvane dynamics processor"
                --output "${man_page}" $<TARGET_FILE:morvane-render>
        COMMAND "${MORVANE_GZIP}" -9 -n -f "${man_page}"
        DEPENDS morvane-render
        VERBATIM)
    add_custom_target(morvane-render-man ALL DEPENDS "${man_page}.gz")
    install(FILES "${man_page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT MORVANE_HELP2MAN)
    message(WARNING "help2man is missing (tools/install-deps.sh installs it): no man page for morvane-render")
endif()

# The guide with the pictures it shows, beside each other as in docs/.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${packaging}/copyright" DESTINATION ${MORVANE_INSTALL_DOC_DIR})
install(FILES "${PROJECT_SOURCE_DIR}/docs/guide.md" "${PROJECT_SOURCE_DIR}/docs/editor.png"
              "${PROJECT_SOURCE_DIR}/docs/render-plot.png" DESTINATION ${MORVANE_INSTALL_DOC_DIR})
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/guide" DESTINATION ${MORVANE_INSTALL_DOC_DIR})

add_custom_target(uninstall
    COMMAND "${PROJECT_SOURCE_DIR}/tools/uninstall.sh" "${CMAKE_BINARY_DIR}/install_manifest.txt"
    COMMENT "Removing what the last cmake --install put in place"
    VERBATIM)
