; The Windows installer: installs the panel for the current user, without
; administrator rights, into %LOCALAPPDATA%\Programs\Q5 Control Panel, with
; a Start menu shortcut and an entry in the list of installed programs. The
; uninstaller removes all of it and the panel's login value in the Run key,
; after asking a running panel to exit, and leaves nothing behind: no copy of
; itself in %TEMP%, nothing to delete at the next start, and no empty
; Programs folder that the installer made.
; makensis -DVERSION=x.y.z -DPROGRAM=exe -DICON=ico -DLICENCE=file -DCOPYRIGHT=text -DOUTFILE=exe installer.nsi

; A 64-bit installer for a 64-bit program: it runs wherever the program does.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "WinMessages.nsh"
!include "FileFunc.nsh"

!define NAME "Q5 Control Panel"
!define EXE "Q5 Control Panel.exe"
!define PUBLISHER "Velmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
Var CreatedFolder
Var Uninstalled
!define DESCRIPTION "Controls the Velmora Q5 USB audio interface"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${NAME} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
; The licence is shown for information: the GPL asks no acceptance to run
; the program, so the page goes on with "Next" like the others.
!define MUI_LICENSEPAGE_TEXT_TOP "This program is free software: you may run, study, share and change it."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept this licence to use the program. It sets the terms for passing on copies, changed or not."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Asks every running panel to exit, as its own close does, and waits for
; its window to go (at most 5 s). Its window is found by its title.
!macro ExitRunningPanel un
Function ${un}ExitRunningPanel
    StrCpy $1 0
    loop:
        FindWindow $0 "" "${NAME}"
        StrCmp $0 0 done
        SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
        Sleep 100
        IntOp $1 $1 + 1
        IntCmp $1 50 done loop done
    done:
FunctionEnd
!macroend
!insertmacro ExitRunningPanel ""
!insertmacro ExitRunningPanel "un."

Section "Install"
    SetShellVarContext current
    Call ExitRunningPanel
    ; The folder that holds the install folder (Programs, by default) goes
    ; with the uninstall if this installer is what made it.
    ${GetParent} "$INSTDIR" $2
    IfFileExists "$2\*.*" +2 0
        WriteRegStr HKCU "${UNINSTALL_KEY}" "CreatedFolder" "$2"
    SetOutPath "$INSTDIR"
    File "/oname=${EXE}" "${PROGRAM}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    ; Run where it is (_?=), not from a copy in %TEMP% that could only be
    ; deleted at the next start; the uninstaller removes itself (below).
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" _?=$INSTDIR'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as the list of programs shows it: the whole folder, the
    ; uninstaller included.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Call un.ExitRunningPanel
    ; The panel's own login value; it names this program.
    DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
    Delete "$SMPROGRAMS\${NAME}.lnk"
    Delete "$INSTDIR\${EXE}"
    ReadRegStr $CreatedFolder HKCU "${UNINSTALL_KEY}" "CreatedFolder"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    StrCpy $Uninstalled 1

    IfSilent 0 +2
        Call un.RemoveSelf
SectionEnd

; The uninstaller runs from the folder and cannot delete itself: a command
; interpreter of the system's, started hidden once the uninstaller is done
; (at once when silent, else as its window closes), deletes it as soon as it
; has ended, then the folder, then the folder the installer made: each only
; when empty, trying once a second for up to a minute. It starts outside the
; folder, which would otherwise be its working folder and stay in use.
Function un.RemoveSelf
    ; Nothing to remove when the uninstall was cancelled.
    StrCmp $Uninstalled 1 0 done
    StrCpy $3 ""
    StrCmp $CreatedFolder "" +2 0
        StrCpy $3 'rmdir "$CreatedFolder" 2>nul & '
    SetOutPath "$TEMP"
    ExecShell "" "$SYSDIR\cmd.exe" '/d /q /c for /l %i in (1,1,60) do (del /f /q "$INSTDIR\Uninstall.exe" 2>nul & rmdir "$INSTDIR" 2>nul & $3if exist "$INSTDIR" ping -n 2 127.0.0.1 >nul )' SW_HIDE
    done:
FunctionEnd

Function un.onGUIEnd
    Call un.RemoveSelf
FunctionEnd
