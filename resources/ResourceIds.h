// Identifiers of the program's resources and controls, grouped by subsystem.
// The numbers are the program's own (menus, dialogs and files refer to
// them), so they never change. Used by the .rc files and the Windows code.
#pragma once

// ---------------------------------------------------------------------------
// Main window and commands: start-up, message loop, progress window.
#define IDS_PROGRAM_TITLE 234            // "Velmora22"
#define IDS_FRAME_CLASS 242              // "VELMORA"
#define IDS_VALUE_WINDOW_CLASS 158
#define IDS_TIMEBACK_BAR_CLASS 1115
#define IDS_NOTICE_CAPTION 288           // "お知らせ"
#define IDS_BASE_FILES_MISSING 1109
// Short texts of the UI word table.
#define IDS_WORD_YEAR 246
#define IDS_WORD_DAY 114
#define IDS_WORD_MONTH 113
#define IDS_WORD_WEEK 280
#define IDS_WORD_DAILY_BARS 292
#define IDS_WORD_WEEKLY_BARS 293
#define IDS_WORD_MONTHLY_BARS 294
#define IDS_WORD_INDICATED_VALUE 274
#define IDS_WORD_THOUSAND 256
#define IDS_WORD_MILLION 145
#define IDS_WORD_DAILY_AVERAGE 160
#define IDS_WORD_WEEKLY_AVERAGE 275
#define IDS_WORD_MONTHLY_AVERAGE 276
#define IDS_WORD_BASE_LINE 277
#define IDS_WORD_CONVERSION_LINE 278
#define IDS_WORD_LEADING_SPAN1 279
#define IDS_WORD_LEADING_SPAN2 166
#define IDS_WORD_LAGGING_SPAN 167
#define IDS_WORD_PERIOD 282
#define IDS_WORD_CHANGE 284
#define IDS_WORD_CHANGE_RATE 286
#define IDS_MARKET_NAME_FIRST 1050       // 1050..1062, by market number
// Accelerator tables by window kind.
#define IDA_MAIN_WINDOW 109
#define IDA_STOCK_SHEET 110
#define IDA_SPARE 111                    // loaded, used by nothing
#define IDA_SIMULATOR 112
// The splash, which is also the About box.
#define IDD_SPLASH 189
#define IDB_SPLASH 205
#define IDC_SPLASH_PICTURE 1302
#define IDC_SPLASH_LABEL 1303
// The progress window.
#define IDD_PROGRESS 265
#define IDC_PROGRESS_BAR 1083
#define IDC_PROGRESS_TEXT 1085
#define IDC_PROGRESS_DETAIL 1086
#define IDC_PROGRESS_QUIT 1309
// The frame window class's icons.
#define IDI_PROGRAM_LARGE 107
#define IDI_PROGRAM_SMALL 108
// Bitmaps and cursors loaded once at start-up for the frame, the value
// window, the time-back bar and the simulator windows. The windows that
// draw with them give their roles; known ones are named by it. Bitmaps
// 253, 255, 285, 287, 169, 283, 301 and 302 have no role named yet.
#define IDC_CURSOR_HAND_OPEN 236         // over the value window
#define IDC_CURSOR_HAND_GRAB 237         // dragging the value window
#define IDC_CURSOR_COLUMN_BORDER 269     // stock sheet column border
#define IDC_CURSOR_COLUMN_HEADER 273     // stock sheet header cell
#define IDC_CURSOR_COLUMN_HEADER_CTRL 159
// Further cursors without a role named yet: 238, 239, 240, 271.

// ---------------------------------------------------------------------------
// Chart view: palette, shared drawing objects.
// The palette dialog: colour cell 800 + n and its label 900 + n show palette
// entry n (the cell's window text is n).
#define IDD_PALETTE 248
#define IDC_PALETTE_PRESET 991
#define IDC_PALETTE_SAVE 992
#define IDC_PALETTE_LOAD 1036
#define IDC_PALETTE_TABS 1121
#define IDC_COLOR_CELL_FIRST 800
#define IDC_COLOR_LABEL_FIRST 900
#define IDS_PALETTE_SAVE_TITLE 115
#define IDS_COLOR_CELL_CLASS 116
#define IDS_PRESET_STANDARD 117
#define IDS_PRESET_INVERTED 118
#define IDS_NOT_PALETTE_FILE 125
#define IDS_PALETTE_LOAD_TITLE 126

// ---------------------------------------------------------------------------
// Stock database.
#define IDS_CHOOSE_STOCKINFO_FILE 183
