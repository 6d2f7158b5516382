#ifndef ZAV_GLIMRA_BROWSER_COMMANDS_H
#define ZAV_GLIMRA_BROWSER_COMMANDS_H
/* Command ids of the folder browser and the ids of its menu and accelerator resources.
   This header is read by the resource compiler as well as by C++, so it holds nothing but
   #define lines: windres and rc.exe understand those and nothing more elaborate. */

/* Menu resource and accelerator table of the browser's main window (different resource types,
   so they share the number). */
#define IDR_BROWSER_MENU 2
#define IDR_BROWSER_ACCELERATORS 2

/* File menu and opening */
#define IDM_OPEN_FILE 100
#define IDM_OPEN_FOLDER 101
#define IDM_FULL_SCREEN 102
#define IDM_PROPERTIES 103
#define IDM_NEW_FOLDER 104
#define IDM_ATTRIBUTES 105
#define IDM_EDIT_VIDEO 106 /* context menu only */
#define IDM_EXIT 109

/* Edit menu */
#define IDM_COPY_PATH 110
#define IDM_SELECT_ALL 111
#define IDM_DELETE 112
#define IDM_COPY 113
#define IDM_CUT 114
#define IDM_PASTE 115
#define IDM_BATCH_RENAME 116
#define IDM_CONVERT 117
#define IDM_EDIT_PICTURE 118
#define IDM_PRINT 119

/* View menu; the three view modes are not in id order (table 120, list 122, thumbnails 121) */
#define IDM_VIEW_TABLE 120
#define IDM_VIEW_THUMBNAILS 121
#define IDM_VIEW_LIST 122
#define IDM_UP 123
#define IDM_BACK 124
#define IDM_FORWARD 125
#define IDM_SHOW_HIDDEN 126
#define IDM_REFRESH 127
#define IDM_VIEWER_WINDOWED 128

/* Tools, help and context-menu-only commands */
#define IDM_TORRENT_CONTENTS 129 /* context menu only */
#define IDM_SETTINGS 130
#define IDM_FILE_ASSOCIATIONS 131
#define IDM_CLEAR_THUMB_CACHE 132
#define IDM_GIF_TO_MP4 133
#define IDM_CHECK_UPDATES 142 /* also the update button in the status window */
#define IDM_OPEN_MODEL 143 /* context menu only */

/* Drive bar buttons: drive root number (id - IDM_DRIVE_FIRST) */
#define IDM_DRIVE_FIRST 900
#define IDM_DRIVE_LAST 963

#endif /* ZAV_GLIMRA_BROWSER_COMMANDS_H */
