// Numbers of the program's resources and of the controls the code addresses.
// The resource script and the C++ code both include this file.
#pragma once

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
