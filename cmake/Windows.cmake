# The program's own resources (packaging/windows/program.rc.in) instead of
# the framework's generated script: the multi-size icon, a version resource
# with fixed and text versions from the project's version, and a manifest.
set(Q5_PRODUCT "Q5 Control Panel")
set(Q5_PUBLISHER "Velmora")
set(Q5_COPYRIGHT "© 2026 ${Q5_PUBLISHER}. Free software under the GNU GPL version 3.")
set(Q5_WINDOWS_APP_ID "Velmora.Q5ControlPanel")
set(Q5_WINDOWS_ICON "${Q5_RESOURCE_DIR}/icons/q5-control-panel.ico")
set(Q5_WINDOWS_MANIFEST "${CMAKE_BINARY_DIR}/windows-resources/program.manifest")
set(Q5_WINDOWS_RC "${CMAKE_BINARY_DIR}/windows-resources/program.rc")
configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/program.manifest.in" "${Q5_WINDOWS_MANIFEST}" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in" "${Q5_WINDOWS_RC}" @ONLY)
get_target_property(_q5_sources q5_control_panel SOURCES)
list(FILTER _q5_sources EXCLUDE REGEX "/resources\\.rc$")
set_property(TARGET q5_control_panel PROPERTY SOURCES ${_q5_sources})
target_sources(q5_control_panel PRIVATE "${Q5_WINDOWS_RC}")
set_source_files_properties("${Q5_WINDOWS_RC}" PROPERTIES OBJECT_DEPENDS "${Q5_WINDOWS_ICON};${Q5_WINDOWS_MANIFEST}")

# The Windows installer (packaging/windows/installer.nsi), made with NSIS:
# installs for the current user, without administrator rights. It carries
# the program without its debugging information.
find_program(Q5_MAKENSIS makensis)
set(Q5_INSTALLER "${CMAKE_BINARY_DIR}/Q5 Control Panel Setup ${PROJECT_VERSION}.exe")
set(Q5_STRIPPED "${CMAKE_BINARY_DIR}/installer/Q5 Control Panel.exe")
if(Q5_MAKENSIS)
    add_custom_command(
        OUTPUT "${Q5_INSTALLER}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/installer"
        COMMAND "${CMAKE_STRIP}" -o "${Q5_STRIPPED}" "$<TARGET_FILE:q5_control_panel>"
        COMMAND "${Q5_MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DVERSION=${PROJECT_VERSION}" "-DPROGRAM=${Q5_STRIPPED}"
                "-DICON=${Q5_WINDOWS_ICON}" "-DCOPYRIGHT=${Q5_COPYRIGHT}"
                "-DLICENCE=${CMAKE_SOURCE_DIR}/LICENSE" "-DOUTFILE=${Q5_INSTALLER}"
                "${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi"
        DEPENDS q5_control_panel "${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi" "${Q5_WINDOWS_ICON}"
        COMMENT "Making the installer"
        VERBATIM)
    add_custom_target(q5_installer DEPENDS "${Q5_INSTALLER}")
endif()
