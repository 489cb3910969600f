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
// 301 and 302 have no role named yet.
#define IDB_SCROLL_LINKED 253            // the link buttons between two charts
#define IDB_SCROLL_UNLINKED 255
#define IDB_STOCK_LINKED 285
#define IDB_STOCK_UNLINKED 287
#define IDB_FIX_PRESSED 169              // a chart's fixed button
#define IDB_FIX_RELEASED 283
#define IDC_CURSOR_HAND_OPEN 236         // over the value window
#define IDC_CURSOR_HAND_GRAB 237         // dragging the value window
#define IDC_CURSOR_COLUMN_BORDER 269     // stock sheet column border
#define IDC_CURSOR_COLUMN_HEADER 273     // stock sheet header cell
#define IDC_CURSOR_COLUMN_HEADER_CTRL 159
// Further cursors without a role named yet: 238, 239, 240, 271.

// The frame window: its menus, toolbar, children and texts.
#define IDM_MAIN_MENU 241
#define IDM_CHART_POPUP 247
#define IDM_GROUP_POPUP 163
#define IDM_MOVE_POPUP 168
#define IDM_STOCK_POPUP 296
#define IDM_PATTERN_POPUP 190
#define IDB_TOOLBAR 165                  // 32 images of 16 x 16, one per button
#define IDC_FRAME_SCROLL_BAR 100         // + 4 x the chart slot
#define IDC_FRAME_GROUP_COMBO 500        // + 4 x the chart slot
#define IDC_FRAME_STOCK_LIST 600         // + 4 x the chart slot
#define IDC_FRAME_SEARCH_BOX 700
#define IDC_FRAME_TOOLBAR 800
#define IDC_FRAME_STATUS_BAR 810
#define IDS_NOT_PATTERN_FILE 193
#define IDS_SAVE_PATTERN_TITLE 1116
#define IDS_LOAD_PATTERN_TITLE 1117
#define IDD_CHOOSE_STOCK 270
#define IDC_CHOOSE_STOCK_LIST 990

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
// The memo dialog. Preset p's size edit is 10012 + 2p with its spin 10022 +
// 2p, its spacing edit 10013 + 2p with its spin 10023 + 2p, its radio 1269 + p.
#define IDD_MEMO_EDIT 213
#define IDC_MEMO_TEXT 1197
#define IDC_MEMO_COLOUR 991
#define IDC_MEMO_ARROW 1178
#define IDC_MEMO_CUSTOM_SIZE 1179
#define IDC_MEMO_PRESET_FIRST 1269
#define IDC_MEMO_SIZE_FIRST 10012
#define IDC_MEMO_SPACING_FIRST 10013
#define IDC_MEMO_SIZE_SPIN_FIRST 10022
#define IDC_MEMO_SPACING_SPIN_FIRST 10023
#define IDC_MEMO_COUNTER 33110
// The memo pop-up menu of the chart window.
#define IDM_MEMO_POPUP 303
// The notice of a reached watch line: stock 1140, watch kind 1141, condition
// 1142, order outcome 1143; screen pattern buttons 1163..1174 ("1".."12"),
// "show in chart" 1178..1180 and "show the watched indicator" 1181..1183 for
// chart slots 0..2.
#define IDD_TRENDLINE_NOTICE 172
#define IDC_NOTICE_STOCK 1140
#define IDC_NOTICE_KIND 1141
#define IDC_NOTICE_CONDITION 1142
#define IDC_NOTICE_ORDER 1143
#define IDC_NOTICE_PATTERN_FIRST 1163
#define IDC_NOTICE_SHOW_FIRST 1178
#define IDC_NOTICE_INDICATOR_FIRST 1181

// ---------------------------------------------------------------------------
// Stock database.
#define IDS_CHOOSE_STOCKINFO_FILE 183
