; The Windows installer: vorant.exe and vorant-cli.exe under Program Files,
; a Start-menu entry for the dialog, and an uninstaller that Windows lists
; among the installed programs. Silent with /S, both ways.
;
; scripts/package.sh passes VERSION (as the program reports it), VI_VERSION
; (the same as four numbers), GUI_EXE, CLI_EXE and OUTFILE.

; 64-bit: the installer writes the 64-bit view of the registry and Program
; Files without redirection, and 64-bit-only Wine starts it.
Target amd64-unicode

!ifndef VERSION | VI_VERSION | GUI_EXE | CLI_EXE | OUTFILE
  !error "makensis needs -DVERSION= -DVI_VERSION= -DGUI_EXE= -DCLI_EXE= -DOUTFILE="
!endif

!define PUBLISHER "VORANT-utvecklarna"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VORANT"

!include "MUI2.nsh"
!include "FileFunc.nsh"

Name "VORANT ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\VORANT"
; A second install goes where the first one went.
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "VORANT ${VERSION}"

!define MUI_ABORTWARNING
; The program's own icon (makensis reads paths from this script's folder).
!define MUI_ICON "../../win32/vorant.ico"
!define MUI_UNICON "../../win32/vorant.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Swedish"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "ProductName" "VORANT"
VIAddVersionKey /LANG=${LANG_SWEDISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "FileDescription" "Installationsprogram för VORANT"
VIAddVersionKey /LANG=${LANG_SWEDISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SWEDISH} "LegalCopyright" "Copyright © 2026 ${PUBLISHER}"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "VORANT"
  SectionIn RO
  ; The Start-menu entry is for every user of the machine, like the programs.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=vorant.exe" "${GUI_EXE}"
  File "/oname=vorant-cli.exe" "${CLI_EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\VORANT.lnk" "$INSTDIR\vorant.exe" "" "$INSTDIR\vorant.exe" 0 \
      SW_SHOWNORMAL "" "Anpassa eSKD-filer"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "VORANT"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\vorant.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\vorant.exe"
  Delete "$INSTDIR\vorant-cli.exe"
  Delete "$SMPROGRAMS\VORANT.lnk"
  DeleteRegKey HKLM "${UNINST_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files someone else put there stay.
  RMDir "$INSTDIR"
SectionEnd
