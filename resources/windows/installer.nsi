; Quorvane's setup.exe, made by scripts/package-windows.sh from the folder the zip holds:
;   makensis -INPUTCHARSET UTF8 -DVERSION=… -DVERSION4=… -DOUTFILE=… -DFILES=… -DUNFILES=…
;            -DEXTENSIONS=… -DICON=… -DSIDE_PICTURE=… -DLICENCE=… installer.nsi
; FILES installs the folder's files, UNFILES removes exactly those: the uninstaller never
; deletes a folder with something in it that it did not put there.
;
; An administrator's install goes to Program Files, for everyone; anybody else's to
; %LOCALAPPDATA%\Programs, for themselves, with no UAC prompt. /CurrentUser asks for the
; second from an administrator too. /D= still chooses the folder, as with any NSIS setup.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define APP_NAME "Quorvane 视频批量转码"
!define APP_EXE "quorvane.exe"
!define PUBLISHER "Quorvane 开发团队"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define APP_PATHS_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\${APP_EXE}"
!define APPLICATION_KEY "Software\Classes\Applications\${APP_EXE}"
!define PROGID "Quorvane.Video"
!define PROGID_KEY "Software\Classes\${PROGID}"
!define HKCU_HANDLE 0x80000001
!define HKLM_HANDLE 0x80000002
; SHChangeNotify's SHCNE_ASSOCCHANGED: Explorer rereads its "打开方式" lists.
!define ASSOCIATIONS_CHANGED 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

; The video types the program reads (EXTENSIONS defines FOR_EACH_VIDEO_EXTENSION from
; the program's own list): it is offered for them, never made their default.
!include "${EXTENSIONS}"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "Quorvane ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

; The registry root of the install's scope, for the calls SHCTX cannot reach.
Var ScopeHandle

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
; The same words as the button below it.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "如果你接受许可证的条款，请点击 [我接受(I)] 继续安装。你必须接受许可证才能安装 $(^NameDA)。"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION start_program
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString ProgramSection ${LANG_SIMPCHINESE} "程序文件（必需）"
LangString DesktopSection ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString VideoTypeName ${LANG_SIMPCHINESE} "视频文件"
LangString CloseProgram ${LANG_SIMPCHINESE} "Quorvane 正在运行。请先关闭它，再点“重试”。"
LangString NeedAdministrator ${LANG_SIMPCHINESE} "Quorvane 是为这台电脑的所有用户安装的，需要管理员权限才能卸载。"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${APP_NAME} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "© 2026 ${PUBLISHER}"

; A running program keeps its files: the install or the removal waits until it is closed.
; A program that runs can be read but not opened for writing.
!macro DEFINE_WAIT_FOR_CLOSED_PROGRAM PREFIX
Function ${PREFIX}wait_for_closed_program
    ${Do}
        ${IfNot} ${FileExists} "$INSTDIR\${APP_EXE}"
            Return
        ${EndIf}
        ClearErrors
        FileOpen $0 "$INSTDIR\${APP_EXE}" a
        ${IfNot} ${Errors}
            FileClose $0
            Return
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(CloseProgram)" /SD IDCANCEL IDRETRY +3
        SetErrorLevel 2
        Quit
    ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_FOR_CLOSED_PROGRAM ""
!insertmacro DEFINE_WAIT_FOR_CLOSED_PROGRAM "un."

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/CurrentUser" $1
    ${If} ${Errors}
        UserInfo::GetAccountType
        Pop $1
    ${Else}
        StrCpy $1 "User"
    ${EndIf}
    ${If} $1 == "Admin"
        SetShellVarContext all
        StrCpy $ScopeHandle ${HKLM_HANDLE}
        StrCpy $2 "$PROGRAMFILES64\Quorvane"
    ${Else}
        SetShellVarContext current
        StrCpy $ScopeHandle ${HKCU_HANDLE}
        StrCpy $2 "$LOCALAPPDATA\Programs\Quorvane"
    ${EndIf}
    ; A newer version goes where the older one is; /D= wins over both.
    ${If} $INSTDIR == ""
        ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${EndIf}
    ${If} $INSTDIR == ""
        StrCpy $INSTDIR $2
    ${EndIf}
    Call wait_for_closed_program
FunctionEnd

; Started from an administrator's setup, the program would run elevated, and Explorer
; cannot drop files onto an elevated window; Explorer starts it as the user instead.
Function start_program
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${APP_EXE}"'
FunctionEnd

!macro OFFER_FOR_EXTENSION EXT
    WriteRegNone SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
    WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" "${EXT}" ""
!macroend

Section "$(ProgramSection)" ProgramSection
    SectionIn RO
    ; The earlier version's own uninstaller removes exactly what that version put here.
    ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
        ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
        Delete "$INSTDIR\${UNINSTALLER}"
    ${EndIf}

    !include /CHARSET=UTF8 "${FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"

    WriteRegStr SHCTX "${APP_PATHS_KEY}" "" "$INSTDIR\${APP_EXE}"
    WriteRegStr SHCTX "${PROGID_KEY}" "" "$(VideoTypeName)"
    WriteRegStr SHCTX "${PROGID_KEY}\DefaultIcon" "" "$INSTDIR\${APP_EXE},0"
    WriteRegStr SHCTX "${PROGID_KEY}\shell\open\command" "" '"$INSTDIR\${APP_EXE}" "%1"'
    WriteRegStr SHCTX "${APPLICATION_KEY}" "FriendlyAppName" "${APP_NAME}"
    WriteRegStr SHCTX "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\${APP_EXE},0"
    WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\${APP_EXE}" "%1"'
    !insertmacro FOR_EACH_VIDEO_EXTENSION OFFER_FOR_EXTENSION

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE},0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0

    System::Call '${ASSOCIATIONS_CHANGED}'
SectionEnd

Section "$(DesktopSection)" DesktopSection
    CreateShortcut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"
SectionEnd

; The install's scope is the one whose uninstall entry names this folder.
Function un.onInit
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        SetShellVarContext all
        StrCpy $ScopeHandle ${HKLM_HANDLE}
        UserInfo::GetAccountType
        Pop $1
        ; Removing it takes an administrator: Windows asks for one, as for any such program.
        ${If} $1 != "Admin"
            StrCpy $2 ""
            ${If} ${Silent}
                StrCpy $2 "/S "
            ${EndIf}
            ClearErrors
            ExecShell "runas" "$EXEPATH" "$2_?=$INSTDIR"
            ${If} ${Errors}
                MessageBox MB_OK|MB_ICONSTOP "$(NeedAdministrator)" /SD IDOK
            ${EndIf}
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${Else}
        SetShellVarContext current
        StrCpy $ScopeHandle ${HKCU_HANDLE}
    ${EndIf}
    Call un.wait_for_closed_program
FunctionEnd

; An extension's key may hold other programs' entries: only ours goes, and the key only
; when nothing at all is left in it.
!macro WITHDRAW_FOR_EXTENSION EXT
    DeleteRegValue SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
    System::Call 'shlwapi::SHDeleteEmptyKeyW(p $ScopeHandle, w "Software\Classes\${EXT}\OpenWithProgids")'
    System::Call 'shlwapi::SHDeleteEmptyKeyW(p $ScopeHandle, w "Software\Classes\${EXT}")'
!macroend

Section "Uninstall"
    !include /CHARSET=UTF8 "${UNFILES}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    Delete "$DESKTOP\${APP_NAME}.lnk"

    !insertmacro FOR_EACH_VIDEO_EXTENSION WITHDRAW_FOR_EXTENSION
    DeleteRegKey SHCTX "${APPLICATION_KEY}"
    DeleteRegKey SHCTX "${PROGID_KEY}"
    DeleteRegKey SHCTX "${APP_PATHS_KEY}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"

    System::Call '${ASSOCIATIONS_CHANGED}'
SectionEnd
