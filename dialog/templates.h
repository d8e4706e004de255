// The dialog templates, written once: the About box (100), the main dialog
// (102) and the Windows dialog's help box (103), with their numbers, the
// places and sizes of their controls in dialog units (x, y, width, height)
// and their texts. The Windows resource script builds its templates from
// this file, and the Qt dialogs place their widgets by it, so that both
// dialogs are the same.
//
// The resource compiler reads this file through the C preprocessor: only
// #define lines with numbers and UTF-8 string literals belong here.
#pragma once

// Resources and the controls the code addresses.
#define IDD_ABOUT 100
#define IDS_ABOUTMENU 101
#define IDD_MAIN 102
#define IDI_MAIN 128

#define IDC_FILELIST 1000
#define IDC_BROWSE 1001
#define IDC_ADAPT 1003
#define IDC_ORGNR 1005
#define IDC_FOLDER 1007

// The About item of the system menu. System commands 16 to 31 all open the
// About box, as the low four bits of a system command are the system's own.
#define IDM_ABOUT 0x0010
#define TEXT_ABOUTMENU "&Om VORANT..."

// Dialog 102, the main dialog, in template order, which is the tab order.
#define MAIN_CAPTION "Anpassa filer för elektronisk skattedeklaration (eSKD)"
#define MAIN_SIZE 361, 246
#define MAIN_FOLDER_GROUP_TEXT "Sökväg till eSKD-filer"
#define MAIN_FOLDER_GROUP_RECT 7, 7, 347, 29
#define MAIN_FOLDER_RECT 14, 18, 293, 12
#define MAIN_BROWSE_TEXT "&Bläddra..."
#define MAIN_BROWSE_RECT 312, 17, 38, 14
#define MAIN_FILTER_GROUP_TEXT "Urval"
#define MAIN_FILTER_GROUP_RECT 7, 40, 347, 29
#define MAIN_ORGNR_LABEL_TEXT "Organisationsnr:"
#define MAIN_ORGNR_LABEL_RECT 16, 52, 52, 8
#define MAIN_ORGNR_RECT 78, 50, 81, 13
#define MAIN_FILELIST_RECT 7, 77, 347, 139
#define MAIN_ADAPT_TEXT "&Anpassa eSKD-fil"
#define MAIN_ADAPT_RECT 193, 225, 69, 14
#define MAIN_CLOSE_TEXT "Stäng"
#define MAIN_CLOSE_RECT 283, 225, 69, 14
// What a screen reader calls the file list: no text of the template names it.
#define MAIN_FILELIST_NAME "eSKD-filer"

// Dialog 100, the About box.
#define ABOUT_CAPTION "Om Anpassa filer för elektronisk skattedeklaration (eSKD)"
#define ABOUT_SIZE 275, 54
#define ABOUT_ICON_RECT 11, 17, 21, 20
#define ABOUT_VERSION_TEXT "VORANT Version 1.0"
#define ABOUT_VERSION_RECT 40, 10, 119, 8
#define ABOUT_COPYRIGHT_TEXT "Copyright © 2026 VORANT-utvecklarna"
#define ABOUT_COPYRIGHT_RECT 40, 25, 194, 8
#define ABOUT_OK_TEXT "OK"
#define ABOUT_OK_RECT 218, 7, 50, 14

// Dialog 103, the help F1 shows over the Windows dialogs (the Qt dialogs
// show the same caption and text in a message box). Its text is laid out
// when it opens: the box takes the size of the text's longest line and
// lines, and keeps these margins; the OK button sits centred below.
#define IDD_HELP 103
#define IDC_HELPICON 1010
#define IDC_HELPTEXT 1011
#define HELP_CAPTION "Hjälp – VORANT"
#define HELP_SIZE 200, 60
#define HELP_ICON_RECT 7, 7, 21, 20
#define HELP_TEXT_RECT 36, 7, 157, 24
#define HELP_OK_RECT 75, 39, 50, 14
#define HELP_MARGIN 7
