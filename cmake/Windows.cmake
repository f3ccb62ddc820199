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
                "-DICON=${CMAKE_BINARY_DIR}/q5_control_panel_artefacts/JuceLibraryCode/icon.ico"
                "-DLICENCE=${CMAKE_SOURCE_DIR}/LICENSE" "-DOUTFILE=${Q5_INSTALLER}"
                "${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi"
        DEPENDS q5_control_panel "${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi"
        COMMENT "Making the installer"
        VERBATIM)
    add_custom_target(q5_installer DEPENDS "${Q5_INSTALLER}")
endif()
