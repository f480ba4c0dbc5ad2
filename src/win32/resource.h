// Resource and command numbers of Tavorin.exe. The numbers are the program's interface: the
// end-to-end tests, and anyone who automates the program, find its menus, dialogs and controls
// by them. Also included by tavorin.rc, so it holds only #define lines.
#ifndef TAVORIN_WIN32_RESOURCE_H_
#define TAVORIN_WIN32_RESOURCE_H_

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The application icon, the menu bar and the accelerators.
#define IDR_MAINFRAME 128

// The About box and its text.
#define IDD_ABOUTBOX 100
#define IDC_ABOUT_TEXT 1001
#define IDC_ABOUT_VERSION 1002
#define IDC_ABOUT_ICON 1003

// The project-directory dialog.
#define IDD_PROJECT_DIR 214
#define IDC_DIRECTORY_GROUP 1225
#define IDC_DIRECTORY 1224
#define IDC_BROWSE 3

// The progress window and its four lines.
#define IDD_PROGRESS 340
#define IDC_PROGRESS_LINE1 1132
#define IDC_PROGRESS_LINE2 1577
#define IDC_PROGRESS_LINE3 1578
#define IDC_PROGRESS_LINE4 1579

// The report dialog: its text and its save button.
#define IDD_REPORT 400
#define IDC_REPORT_TEXT 1401
#define IDC_REPORT_SAVE 1402

// The question with a check box (a merge's): its icon, its text and the check box; the buttons
// are IDYES and IDNO, as in a message box.
#define IDD_QUESTION 410
#define IDC_QUESTION_ICON 1411
#define IDC_QUESTION_TEXT 1412
#define IDC_QUESTION_OPTION 1413
// The restore dialog: the list of generations and the headings above it.
#define IDD_RESTORE 450
#define IDC_RESTORE_LIST 1451
#define IDC_RESTORE_NUMBER 1452
#define IDC_RESTORE_TIME 1453
#define IDC_RESTORE_TAGS 1454
#define IDC_RESTORE_COMMAND 1455

// Menu commands.
#define ID_SET_DIRECTORY 32774
#define ID_BLANK 1
#define ID_EXPORT 32775
#define ID_IMPORT 32771
#define ID_EXPORT_WORKBOOK 32776
#define ID_IMPORT_WORKBOOK 32777
#define ID_CHECK 32778
#define ID_CHECK_WORKBOOK 32779
#define ID_MERGE 32780
#define ID_MERGE_WORKBOOK 32781
#define ID_RESTORE 32782
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665

// Commands of the standard accelerators, which reach no conversion.
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_SAVE 57603
#define ID_EDIT_CUT 57635
#define ID_EDIT_COPY 57634
#define ID_EDIT_PASTE 57637
#define ID_EDIT_UNDO 57643
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681

#endif  // TAVORIN_WIN32_RESOURCE_H_
