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
// The stock sheet window: its menu, file dialog titles and in-cell box.
#define IDM_STOCK_SHEET 191
#define IDS_SHEET_SAVE_TITLE 1118
#define IDS_SHEET_OPEN_TITLE 1119
#define IDS_OPEN_FILE_TITLE 1120
#define IDC_SHEET_CELL_EDIT 700
#define IDC_CHOOSE_STOCK_LIST 990

// ---------------------------------------------------------------------------
// Commands of the main window: the items of menus 241, 247, 163, 168, 171,
// 296, 303 and 190, the keys of table 109, the toolbar buttons and the window
// sizes of the system menu. Each id has this one name; the dispatch table
// (app/FrameCommands_win.cpp) holds one row per command. Ranges filled in at
// run time: ID_RANGE_*.
// File menu.
#define ID_FILE_OPEN 33034
#define ID_FILE_SETTINGS_DOWNLOAD 33101
#define ID_FILE_DOWNLOAD_PRICES 32930
#define ID_FILE_DOWNLOAD_STOCK_INFO 33092
#define ID_FILE_RELOAD_3_MONTHS 32937
#define ID_FILE_RELOAD_ALL_PRICES 33097
#define ID_FILE_RELOAD_BROKER_HISTORY 33170
#define ID_FILE_REMOVE_BAD_RECORDS 32997
#define ID_FILE_DELETE_DATE 33192
#define ID_FILE_BACKUP 33165
#define ID_FILE_SHOW_BACKUPS 33166
#define ID_FILE_RESTORE 33191
#define ID_FILE_RSS_RECEIVE 33029
#define ID_FILE_RSS_SETTINGS 33030
#define ID_FILE_AUTO_HISTORY 33169
#define ID_FILE_REALTIME 33168
#define ID_FILE_REALTIME_SETTINGS 33190
#define ID_FILE_AUTO_ORDER_SWITCH 33152
#define ID_FILE_AUTO_ORDER_STATUS 33149
#define ID_FILE_PAGE_SETUP 32886
#define ID_FILE_PRINT 32887
#define ID_FILE_EXIT 105
// Edit menu.
#define ID_EDIT_UNDO 20000
#define ID_EDIT_REDO 20001
#define ID_EDIT_CUT 20002
#define ID_EDIT_COPY_PICTURE 20003
#define ID_EDIT_PASTE 20004
#define ID_EDIT_DELETE 20005
#define ID_EDIT_SELECT_ALL 20006
#define ID_EDIT_NEW_TREND_LINE 20007
#define ID_EDIT_TIDY_TREND_LINES 32819
#define ID_EDIT_NEW_MEMO 33002
#define ID_EDIT_EDIT_MEMO 33003
#define ID_EDIT_ERASE_FORECAST 32910
#define ID_EDIT_CLEAR_MEMOS_AND_LINES 33135
// Screen pattern menu and pattern pop-up 190: patterns 1..12 (F1..F12,
// toolbar buttons 2..13), the copies to patterns 1..12, the window sizes
// (also on the system menu).
#define ID_PATTERN_FIRST 32866
#define ID_PATTERN_LAST (ID_PATTERN_FIRST + 11)
#define ID_PATTERN_SAVE 32934
#define ID_PATTERN_LOAD 32935
#define ID_PATTERN_SIZE_1920 33025
#define ID_PATTERN_SIZE_1600 33026
#define ID_PATTERN_SIZE_1280 33027
#define ID_PATTERN_SIZE_ENTERED 33088
#define ID_PATTERN_RENAME 32915
#define ID_PATTERN_COPY_FIRST 32916
#define ID_PATTERN_COPY_LAST (ID_PATTERN_COPY_FIRST + 11)
// Chart menu and chart pop-up 247.
#define ID_CHART_ADD 32807
#define ID_CHART_DELETE 32808
#define ID_CHART_DAILY 32771
#define ID_CHART_WEEKLY 32772
#define ID_CHART_MONTHLY 32773
#define ID_CHART_WIDTH_1 32775
#define ID_CHART_WIDTH_2 32777
#define ID_CHART_WIDTH_3 32778
#define ID_CHART_WIDTH_4 32779
#define ID_CHART_WIDTH_5 32780
#define ID_CHART_WIDTH_6 32781
#define ID_CHART_WIDTH_7 32782
#define ID_CHART_WIDTH_8 32783
#define ID_CHART_WIDTH_9 32784
#define ID_CHART_WIDTH_10 32785
#define ID_CHART_NARROWER 32838
#define ID_CHART_WIDER 32837
#define ID_CHART_QUOTE_PAGE 33162
// Indicator menu and pane-move pop-up 168; the pane commands in PaneKind order
// are kPaneKindCommands (app/FrameCommands.h).
#define ID_PANE_TO_TOP 32880
#define ID_PANE_UP 32881
#define ID_PANE_DOWN 32882
#define ID_PANE_TO_BOTTOM 32883
#define ID_PANE_DELETE 32884
#define ID_PANE_ADD_CANDLES 32801
#define ID_PANE_ADD_ICHIMOKU 32811
#define ID_PANE_ADD_VOLUME 32791
#define ID_PANE_ADD_RSI 32792
#define ID_PANE_ADD_RCI 32793
#define ID_PANE_ADD_DEVIATION 32794
#define ID_PANE_ADD_STOCHASTICS 32795
#define ID_PANE_ADD_MACD 32796
#define ID_PANE_ADD_DMI 32797
#define ID_PANE_ADD_SROC 32798
#define ID_PANE_ADD_PSYCHOLOGICAL 32799
#define ID_PANE_ADD_OBV 32800
#define ID_PANE_ADD_VOLUME_RATIO 32812
#define ID_PANE_ADD_ADVANCE_DECLINE 32813
// Options menu.
#define ID_OPTIONS_PARAMETERS 32786
#define ID_OPTIONS_PALETTE 32787
#define ID_OPTIONS_FONT_SIZES 32914
#define ID_OPTIONS_CHART_FONT 33194
#define ID_OPTIONS_CHART_FONT_RESET 33195
#define ID_OPTIONS_MEMO_FONT 33180
#define ID_OPTIONS_MEMO_FONT_RESET 33181
#define ID_OPTIONS_PANE_HEIGHTS 32826
#define ID_OPTIONS_GROUP_SETTINGS 32856
#define ID_OPTIONS_GROUP_MOVE_COPY 32931
#define ID_OPTIONS_SIMULATOR 33004
#define ID_OPTIONS_SCENARIOS 33051
#define ID_OPTIONS_SIGNAL_FILE_EDITOR 32901
#define ID_OPTIONS_NOTICE_BEEP 33107
#define ID_OPTIONS_RECALCULATE 32858
#define ID_OPTIONS_SNAP_TO_PRICE 33147
#define ID_OPTIONS_TIME_BACK 32909
// View menu.
#define ID_VIEW_VALUE_PANEL 32888
#define ID_VIEW_VALUE_WINDOW 32817
#define ID_VIEW_GROUP_LIST 32827
#define ID_VIEW_GUIDE_LINES 32828
#define ID_VIEW_WEEK_SEPARATORS 32857
#define ID_VIEW_TICK_GRID 33031
#define ID_VIEW_FULL_LINE_RANGE 33032
#define ID_VIEW_AVERAGE_LINES 33140
#define ID_VIEW_AVERAGE_VALUES 33141
#define ID_VIEW_EXIT_PROFIT 33142
#define ID_VIEW_SPLIT_ADJUSTED 32835
#define ID_VIEW_THICK_LINES 33151
// Stock-sheet menu.
#define ID_SHEET_NEW 32960
#define ID_SHEET_OPEN 32973
// Help menu.
#define ID_HELP_MAKER_SITE 32936
#define ID_HELP_SUPPORT_PAGE 33070
#define ID_HELP_UPDATE_PAGE 33023
#define ID_HELP_NET_DIAGNOSIS 33193
#define ID_HELP_ABOUT 104
// Group pop-up 163.
#define ID_GROUP_QUOTE_PAGE 33161
#define ID_GROUP_SORT_ASCENDING 32859
#define ID_GROUP_SORT_DESCENDING 32863
#define ID_GROUP_REMOVE_STOCK 32864
#define ID_GROUP_CLEAR 32932
#define ID_GROUP_COPY_CODES 33157
#define ID_GROUP_IMPORT 33159
#define ID_GROUP_RANK 33163
#define ID_GROUP_REEXTRACT_ALL 33035   // no menu item: the groups re-extracted after a purge
// Stock pop-up 296.
#define ID_STOCK_ADD_TO_ITS_GROUP 32908
// Trend-line pop-up 171.
#define ID_LINE_LOCK 33090
#define ID_LINE_WATCH_UPPER 32891
#define ID_LINE_WATCH_LOWER 32892
#define ID_LINE_WATCH_DATE 32890
#define ID_LINE_WATCH_NONE 32900
#define ID_LINE_NOTIFY 32898
#define ID_LINE_LABEL_RIGHT 33113
#define ID_LINE_LABEL_BOTH 33117
#define ID_LINE_LABEL_LEFT 33114
#define ID_LINE_LABEL_NONE 33118
#define ID_LINE_WIDTH_1 32893
#define ID_LINE_WIDTH_2 32894
#define ID_LINE_WIDTH_3 32895
#define ID_LINE_EDIT_VALUE 32904
#define ID_LINE_LADDER_BUY 33126
#define ID_LINE_LADDER_BUY_EXIT 33127
#define ID_LINE_LADDER_BUY_STOP 33128
#define ID_LINE_LADDER_SHORT 33129
#define ID_LINE_LADDER_SHORT_EXIT 33130
#define ID_LINE_LADDER_SHORT_STOP 33131
#define ID_LINE_LADDER_CLEAR 33134
// Memo pop-up 303 (its text item is ID_EDIT_EDIT_MEMO, its delete ID_EDIT_DELETE).
#define ID_MEMO_ARROW 33028
#define ID_MEMO_DEFAULT_SIZE 33109
#define ID_MEMO_PRESET_FIRST 33103
#define ID_MEMO_PRESET_2 33104
#define ID_MEMO_PRESET_3 33105
// Keys of table 109 that the main window leaves to others, and further
// items the frame fills in itself. Ctrl+F is the stock sheet's search of
// the saved quote-information pages (its menu's item and table 110's key).
#define ID_KEY_FIND 32994
#define ID_KEY_CTRL_E 33083
#define ID_VIEW_SHORT_NAMES 33087
#define ID_STOCK_FETCH_PAST_PRICES 33182
// Ranges of ids filled in at run time: base + offset.
#define ID_RANGE_SORT_KEY 3000           // + k: sort key k of the group pop-up's table
#define ID_RANGE_GROUP_FROM_LIST 4000    // + k: group k of the group pop-up's table
#define ID_RANGE_GROUP_FROM_CHART 4200   // + k: group k, from the stock pop-up
#define ID_RANGE_PANE_OPTION 5000        // + n (n < 100): bit n of the selected pane's options
#define ID_RANGE_LINE_SUBLINE 6000       // + n (n < 1000): bit n of the picked line's sub-line mask

// ---------------------------------------------------------------------------
// Commands of a stock sheet: the items of menu 191 and the keys of table
// 110 (New is ID_SHEET_NEW, the search ID_KEY_FIND, both above). Each id
// has this one name; the sheet's table (app/StockSheetCommands_win.cpp)
// holds one row per command.
#define ID_SHEET_MENU_OPEN 32961         // the sheet's own Open (the main menu's is ID_SHEET_OPEN)
#define ID_SHEET_CLOSE 32962
#define ID_SHEET_SAVE 32963
#define ID_SHEET_UNDO 32964
#define ID_SHEET_REDO 32965
#define ID_SHEET_CUT 32966
#define ID_SHEET_COPY 32967
#define ID_SHEET_PASTE 32968
#define ID_SHEET_DELETE 32969
#define ID_SHEET_SELECT_ALL 32970
#define ID_SHEET_SAVE_AS 32971
#define ID_SHEET_GROUP_LOAD_ITEM 32987   // stand-ins: the group lists replace them when the sheet is made
#define ID_SHEET_GROUP_STORE_ITEM 32988
#define ID_SHEET_REMOVE_DUPLICATES 32989
#define ID_SHEET_SAVE_WIDTHS 32990
#define ID_SHEET_RESET_WIDTHS 32991
#define ID_RANGE_SHEET_GROUP_LOAD 4400   // + g: group g's members read into the sheet
#define ID_RANGE_SHEET_GROUP_STORE 4600  // + k: the sheet's stocks stored as the k-th manual group's members
// The trend-line pop-up menu and the value dialog of a trend line.
#define IDM_TRENDLINE_POPUP 171
#define IDD_TRENDLINE_VALUE 188
#define IDC_TRENDLINE_VALUE_EDIT 1197
#define IDC_TRENDLINE_VALUE_RANGE 1296
// The rung dialog of a position-averaging ladder.
#define IDD_TESSARO_RUNG 1524
#define IDC_RUNG_SHARES 1272
#define IDC_RUNG_SPIN 1273
#define IDC_RUNG_SHARE_RANGE 33132
#define IDC_RUNG_PRICE 1197
#define IDC_RUNG_PRICE_RANGE 1296
#define IDC_RUNG_CASH_AMOUNT 1275
#define IDC_RUNG_MARGIN_AMOUNT 1276
#define IDC_RUNG_ORDER_GROUP 1280
#define IDC_RUNG_NO_ORDER 1163
#define IDC_RUNG_ORDER 1164
#define IDC_RUNG_TRADE_CASH 1165
#define IDC_RUNG_TRADE_MARGIN 1166
#define IDC_RUNG_PRICE_MARKET 1167
#define IDC_RUNG_PRICE_LIMIT 1168
#define IDC_RUNG_PRICE_LIMIT_TICK 1169
#define IDC_RUNG_ROUTING_NORMAL 1170
#define IDC_RUNG_ROUTING_SOR 1171
#define IDC_RUNG_ACCOUNT_SPECIFIC 1172
#define IDC_RUNG_ACCOUNT_GENERAL 1173
#define IDC_RUNG_MARGIN_FIRST 1174       // 1174..1177: margin kinds 0..3
#define IDC_RUNG_MARGIN_UNLIMITED 1175
#define IDC_RUNG_MARGIN_14_DAYS 1176
#define IDC_RUNG_MARGIN_LAST 1177
#define IDC_RUNG_RELEASE 1278
#define IDC_RUNG_RESET 1279
#define IDC_RUNG_ORDER_NOW 5003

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

// ---------------------------------------------------------------------------
// Small dialogs of the main window.
// Pane heights: edits 10001..10013 (pane kinds 1..13) with up-downs 10101..10113.
#define IDD_PANE_HEIGHTS 266
#define IDC_PANE_HEIGHT_FIRST 10001
#define IDC_PANE_HEIGHT_SPIN_FIRST 10101
#define IDC_PANE_HEIGHT_LABEL_FIRST 10201
// Screen-pattern name.
#define IDD_PATTERN_RENAME 194
#define IDC_PATTERN_NAME 1300
// Data source and logins.
#define IDD_DATA_SOURCE 200
#define IDC_SOURCE_FIRST 1163
#define IDC_SOURCE_REALTIME 1178
#define IDC_SERVICE2_ID 5004
#define IDC_BROKER_ID 5005
#define IDC_SERVICE2_PASSWORD 5006
#define IDC_BROKER_PASSWORD 5007
#define IDC_BROKER_IMPORT 5008
#define IDC_BROKER_STATUS 5009
#define IDC_SERVICE2_CLEAR 5010
#define IDC_BROKER_CLEAR 5012
#define IDC_CLASSIC_USER 5020
#define IDC_CLASSIC_PASSWORD 5021
// Font sizes: edits 10011..10013 with up-downs 10021..10023.
#define IDD_FONT_SIZES 300
#define IDC_FONT_SIZE_FIRST 10011
#define IDC_FONT_SIZE_SPIN_FIRST 10021
// Group move and copy.
#define IDD_GROUP_MOVE_COPY 201
#define IDC_MOVE_MODE 1163
#define IDC_COPY_MODE 1164
#define IDC_GROUP_LIST_LABEL 901
#define IDC_COPY_TO_LABEL 902
#define IDC_COPY_FROM_LABEL 903
#define IDC_GROUP_SOURCE_LIST 1209
#define IDC_GROUP_DESTINATION_LIST 1192
#define IDC_GROUP_UP 1205
#define IDC_GROUP_DOWN 1206
#define IDC_COPY_CONDITIONS 1207
#define IDC_COPY_MEMBERS 1208
#define IDC_SOURCE_DESCRIPTION 1210
#define IDC_DESTINATION_DESCRIPTION 1211
// Trend-line tidy.
#define IDD_TRENDLINE_TIDY 264
#define IDC_TIDY_DELETE 101
#define IDC_TIDY_COUNT 1078
#define IDC_TIDY_SPIN 1080
#define IDC_TIDY_MADE 1081
#define IDC_TIDY_ROOM 1082
// Window size.
#define IDD_SCREEN_SIZE 231
#define IDC_SCREEN_WIDTH 1197
#define IDC_SCREEN_HEIGHT 1215
// The indicator-parameter sheet: its caption, the tab titles of pages
// 0..14 (128..142) and the one page template its pages fill in.
#define IDS_PARAMETER_SHEET_CAPTION 127
#define IDS_PARAMETER_TAB_FIRST 128
#define IDD_PARAMETER_PAGE 1400
// The result-sheet window: its menu, its toolbar's four 110 x 16 images and
// the sheet's commands (also keys of IDA_SIMULATOR).
#define IDM_SIM_SHEET 305
#define IDB_SIM_TOOLBAR 312
#define ID_SIM_OPEN 33036
#define ID_SIM_CLOSE 33037
#define ID_SIM_SAVE 33038
#define ID_SIM_SAVE_AS 33039
#define ID_SIM_UNDO 33040
#define ID_SIM_REDO 33041
#define ID_SIM_CUT 33042
#define ID_SIM_COPY 33043
#define ID_SIM_PASTE 33044
#define ID_SIM_DELETE 33045
#define ID_SIM_SELECT_ALL 33046
#define ID_SIM_SAVE_WIDTHS 33047
#define ID_SIM_RESET_WIDTHS 33048
#define ID_SIM_REVIEW 33049
#define ID_SIM_NEW 33050                 // Ctrl+N: no action
#define ID_SIM_RESTORE 33052
#define ID_SIM_TAB_FIRST 33054           // + 0 all trades, + 1..10 simulators 1..10
#define ID_SIM_TAB_LAST (ID_SIM_TAB_FIRST + 10)
#define ID_SIM_PARAMETERS 33066
#define ID_SIM_SUMMARY 33067
#define ID_SIM_GRAPH 33068
// The sheet's block of ids: those without an item do nothing.
#define ID_SIM_FIRST_COMMAND ID_SIM_OPEN
#define ID_SIM_LAST_COMMAND 33074
// The summary window's pop-up menu and its copy command; the asset graph's
// two check boxes.
#define IDM_SUMMARY_POPUP 307
#define ID_SUMMARY_COPY 33069
#define IDC_GRAPH_CASH_BOX 2101
#define IDC_GRAPH_VALUATION_BOX 2102

// The settings-download window (online.rc).
#define IDD_SETTINGS_DOWNLOAD 1520
#define IDC_SETTINGS_PASSWORD 1521
#define IDC_SETTINGS_PACKAGES 1522
#define IDC_SETTINGS_DOWNLOAD 1523
// Dialog 310: a result sheet's scenario and signal groups written back.
// Per signal (entry, take-profit, loss-cut): its name, the target group,
// and the targets of its belongs-to and does-not-belong-to lists.
#define IDD_SCENARIO_RESTORE 310
#define IDC_RESTORE_SHEET_SCENARIO 1235
#define IDC_RESTORE_TARGET_SCENARIO 1232
#define IDC_RESTORE_ENTRY_NAME 1310
#define IDC_RESTORE_ENTRY_TARGET 1256
#define IDC_RESTORE_ENTRY_MEMBERS 1313
#define IDC_RESTORE_ENTRY_EXCLUDED 1244
#define IDC_RESTORE_TAKE_NAME 1311
#define IDC_RESTORE_TAKE_LABEL 1323
#define IDC_RESTORE_TAKE_TARGET 1257
#define IDC_RESTORE_TAKE_MEMBERS_LABEL 1317
#define IDC_RESTORE_TAKE_MEMBERS 1224
#define IDC_RESTORE_TAKE_EXCLUDED_LABEL 1320
#define IDC_RESTORE_TAKE_EXCLUDED 1258
#define IDC_RESTORE_LOSS_NAME 1312
#define IDC_RESTORE_LOSS_LABEL 1324
#define IDC_RESTORE_LOSS_TARGET 1259
#define IDC_RESTORE_LOSS_MEMBERS_LABEL 1243
#define IDC_RESTORE_LOSS_MEMBERS 1260
#define IDC_RESTORE_LOSS_EXCLUDED_LABEL 1321
#define IDC_RESTORE_LOSS_EXCLUDED 1225
#define IDC_RESTORE_NAMES 1178
#define IDC_RESTORE_COLOURS 1179
// Group settings (268) with its rename (162); the condition editor (161)
// and its read-only form (216) share their control ids; the clipboard copy
// of a group (313); the signal file editor (186).
#define IDD_GROUP_SETTINGS 268
#define IDC_GS_RESET 4
#define IDC_GS_RENAME 100
#define IDC_GS_CONDITIONS 1088
#define IDC_GS_ADD 1089
#define IDC_GS_DELETE 1090
#define IDC_GS_RESULT 1091
#define IDC_GS_EDIT 1092
#define IDC_GS_NAGOYA 1096
#define IDC_GS_HERCULES 1098
#define IDC_GS_MOTHERS 1099
#define IDC_GS_INDEX 1100
#define IDC_GS_SORT_KEY 1101
#define IDC_GS_ASCENDING 1102
#define IDC_GS_DESCENDING 1103
#define IDC_GS_GROUP 1104
#define IDC_GS_COUNT 1105
#define IDC_GS_AUTOMATIC 1106
#define IDC_GS_MANUAL 1107
#define IDC_GS_COLOR 1203
#define IDC_GS_PRIME 1263
#define IDC_GS_STANDARD 1264
#define IDC_GS_GROWTH 1265
#define IDC_GS_TOKYO 1266
#define IDC_GS_SIGNAL_KIND 1281
#define IDC_GS_MARKET_LABEL 1282
#define IDC_GS_CONDITION_LABEL 1284
#define IDC_GS_SIGNAL_LABEL 1285
#define IDD_GROUP_RENAME 162
#define IDC_GROUP_RENAME_EDIT 1122
#define IDD_CONDITION_EDIT 161
#define IDD_CONDITION_SHOW 216
#define IDC_CONDITION_LEFT 1063
#define IDC_CONDITION_RIGHT 1064
#define IDC_CONDITION_CONSTANT 1065
#define IDC_CONDITION_COMPARISON 1066
#define IDC_CONDITION_UNIT 1108
#define IDD_GROUP_COPY_FORMAT 313
#define IDC_COPY_BULLET 1178
#define IDC_COPY_CODES_ONLY 1267
#define IDC_COPY_CODES_NAMES 1268
#define IDD_SIGNAL_FILE_EDITOR 186
#define IDC_SE_MANUAL_GROUPS 1104
#define IDC_SE_GROUPS 1191
#define IDC_SE_COPY_GROUP 1193
#define IDC_SE_SCENARIOS 1194
#define IDC_SE_SAVE 1195
#define IDC_SE_OPEN 1196
#define IDC_SE_DESCRIPTION 1197
#define IDC_SE_FILE_SCENARIOS 1198
#define IDC_SE_REMOVE_SCENARIO 1202
#define IDC_SE_ENTRIES 1283
#define IDC_SE_RESET 1291
#define IDC_SE_REMOVE_ENTRY 1294
#define IDC_SE_COPY_SCENARIO 1299
#define IDS_SIGNAL_SAVE_TITLE 1114
// The spreadsheet link and its automatic orders: the kind dialog, the
// watched-group settings, the status window and the on/off switch.
#define IDD_RSS_KIND 232
#define IDC_RSS_KIND_OLD 1267
#define IDC_RSS_KIND_NEW 1268
#define IDD_RSS_SETTINGS 217
#define IDC_RSS_GROUP_LIST 1209
#define IDC_RSS_GROUP_DESCRIPTION 1210
#define IDC_RSS_MAX_GROUP_STOCKS 1197
#define IDD_AUTO_ORDER_STATUS 1525
#define IDC_AUTO_ORDER_LIST 5002
#define IDC_AUTO_ORDER_DETAIL 1210
#define IDC_AUTO_ORDER_LOG 1197
#define IDC_AUTO_ORDER_RECEIVE 1178
#define IDD_AUTO_ORDER_SWITCH 1529
#define IDC_AUTO_ORDER_ENABLED 1178

// The online update: the update notice (dialog 212, the release notes in
// 1302) and the update-complete dialog (230, the three dates in 901..903,
// button 2 writes the robot-link files).
#define IDD_UPDATE_NOTICE 212
#define IDC_UPDATE_NOTES 1302
#define IDC_UPDATE_FINISHED 1300
#define IDC_UPDATE_QUESTION 1301
#define IDD_UPDATE_DONE 230
#define IDC_DONE_PRICES 901
#define IDC_DONE_STOCK_INFO 902
#define IDC_DONE_SPLITS 903
// The head line, which says what the run brought.
#define IDC_DONE_TITLE 904
// Its own id, so that Escape and the close box never write the files.
#define IDC_DONE_ROBOT_LINK 1304
// Data maintenance and text tools of the file menu (free ids for the
// gap search and the stock master test), and their two dialogs.
#define ID_FILE_FIND_GAPS 33210
#define ID_FILE_APPLY_STOCKINF 33211
// The rebuild of stockinf.dat from the last day's price list (a free id).
#define ID_FILE_CREATE_STOCKINF 33212
#define ID_FILE_EXPORT_SPLITS 32830
#define ID_FILE_IMPORT_SPLITS 32832
#define ID_FILE_EXPORT_MASTER 32822
#define ID_FILE_IMPORT_MASTER 32823
// The keyword dialog of the search of the saved quote-information pages.
#define IDD_SEARCH_KEYWORD 204
#define IDC_SEARCH_KEYWORD 1197
#define IDD_DATE_ENTRY 1531
#define IDC_DATE_ENTRY 5024
#define IDD_BACKUP_LIST 1532
#define IDC_BACKUP_LIST 5025
// Back-test dialogs: the scenario editor and its rename box, the parameters,
// the progress of a run, the review of a sheet and its result summary.
#define IDD_SCENARIO_EDITOR 309
#define IDC_SE_SCENARIO 1232
#define IDC_SE_RENAME 100
#define IDC_SE_ENTRY 1234
#define IDC_SE_TAKE_SIGNAL 1186
#define IDC_SE_TAKE_GROUP 1220
#define IDC_SE_LOSS_SIGNAL 1187
#define IDC_SE_LOSS_GROUP 1222
#define IDC_SE_EXIT_OPEN 1179
#define IDC_SE_OPEN_DAYS 1215
#define IDC_SE_EXIT_CLOSE 1180
#define IDC_SE_CLOSE_DAYS 1216
#define IDC_SE_STOP 1181
#define IDC_SE_STOP_PERCENT 1217
#define IDC_SE_STOP_INTRADAY 1167
#define IDC_SE_STOP_NEXT_OPEN 1168
#define IDC_SE_TAKE 1182
#define IDC_SE_TAKE_PERCENT 1218
#define IDC_SE_TAKE_INTRADAY 1169
#define IDC_SE_TAKE_NEXT_OPEN 1170
#define IDC_SE_ENTRY_MULTI 1219
#define IDC_SE_TAKE_MULTI 1221
#define IDC_SE_LOSS_MULTI 1223
#define IDC_SE_ENTRY_MULTI_LABEL 1282
#define IDC_SE_TAKE_MULTI_LABEL 1285
#define IDC_SE_LOSS_MULTI_LABEL 1286
#define IDC_SE_ROBOT_BOX 1262
#define IDC_SE_ROBOT 1188
#define IDC_SE_ROBOT_TEXT 1255
#define IDC_SE_PRIORITY_LABEL 1284
#define IDC_SE_PRIORITY 1318
#define IDC_SE_ASCENDING 1163
#define IDC_SE_DESCENDING 1164
#define IDD_SCENARIO_RENAME 223
#define IDC_SCENARIO_NAME 1122
#define IDD_BACKTEST_PARAMS 222
#define IDC_BP_SCENARIO 1232
#define IDC_BP_EDIT_SCENARIOS 1233
#define IDC_BP_AMOUNT 1197
#define IDC_BP_GAP 1178
#define IDC_BP_SLIPPAGE 1186
#define IDC_BP_ALL 1165
#define IDC_BP_RECENT 1166
#define IDC_BP_MONTHS 1290
#define IDC_BP_FROM_TO 1171
#define IDC_BP_FROM_YEAR 1199
#define IDC_BP_FROM_MONTH 1200
#define IDC_BP_TO_YEAR 1298
#define IDC_BP_TO_MONTH 1301
#define IDC_BP_MONTHS_LABEL 911
#define IDC_BP_FROM_YEAR_LABEL 907
#define IDC_BP_FROM_MONTH_LABEL 908
#define IDC_BP_TO_YEAR_LABEL 909
#define IDC_BP_TO_MONTH_LABEL 910
#define IDC_BP_SPAN 912
#define IDD_BACKTEST_PROGRESS 214
#define IDC_BT_STOCK 1304
#define IDC_BT_DONE 1308
#define IDC_BT_COUNT 1305
#define IDC_BT_RATE 1306
#define IDC_BT_TOTAL 1307
#define IDC_BT_STOCK_BAR 1084
#define IDC_BT_DAY_BAR 1083
#define IDD_BACKTEST_REVIEW 225
#define IDC_RV_GROUP_NAME 1227
#define IDC_RV_PRIME 1263
#define IDC_RV_STANDARD 1264
#define IDC_RV_GROWTH 1265
#define IDC_RV_NAGOYA 1096
#define IDC_RV_TOKYO 1266
#define IDC_RV_HERCULES 1098
#define IDC_RV_MOTHERS 1099
#define IDC_RV_INDEX 1100
#define IDC_RV_CONDITIONS 1088
#define IDC_RV_KIND 1228
#define IDC_RV_SHOW_ENTRY 1163
#define IDC_RV_SHOW_TAKE 1164
#define IDC_RV_SHOW_LOSS 1165
#define IDC_RV_RULES 1231
#define IDC_RV_SETTINGS 1229
#define IDC_RV_RESULT 1230
#define IDC_RV_SUMMARY 1240
#define IDD_SIM_RESULT_SUMMARY 226
#define IDC_SUM_SCENARIO 900
#define IDC_SUM_GROUP 903
#define IDC_SUM_LEFT 901
#define IDC_SUM_RIGHT 902
// The real-simulator parameter dialog of the result sheet.
#define IDD_REALSIM_PARAMS 227
#define IDC_REAL_CAPITAL 1197
#define IDC_REAL_GUIDE 1215
#define IDC_REAL_PRIORITY 1318
#define IDC_REAL_ASCENDING 1163
#define IDC_REAL_DESCENDING 1164
#define IDC_REAL_HELD_LAST 1178
#define IDC_REAL_MARGIN 1166
#define IDC_REAL_CASH 1167
#define IDC_REAL_MARGIN_RATE 1216
#define IDC_REAL_INTEREST 1217
#define IDC_REAL_FEE 1218
#define IDC_REAL_WHOLE 1165
#define IDC_REAL_CHOSEN 1171
#define IDC_REAL_FROM_YEAR 1199
#define IDC_REAL_FROM_MONTH 1200
#define IDC_REAL_TO_YEAR 1298
#define IDC_REAL_TO_MONTH 1301
#define IDC_REAL_SPAN 1241
#define IDC_REAL_BACK 1246
#define IDC_REAL_NEXT 1319
#define IDC_REAL_UPDATE 1247
#define IDC_REAL_NAME 1320
#define IDC_REAL_RATE_LABEL 1321
#define IDC_REAL_RATE_UNIT 1322
#define IDC_REAL_INTEREST_LABEL 1323
#define IDC_REAL_INTEREST_UNIT 1324

// ---------------------------------------------------------------------------
// Online services: the broker settings dialog "TSリアルタイム株価の設定"
// (resources/online.rc). Its template number is the program's own choice.
#define IDD_REALTIME_SETTINGS 1533
#define IDC_POLL_INTERVAL 5013
#define IDC_POLL_INTERVAL_SPIN 5014
#define IDC_DAILY_LIMIT 5015
#define IDC_DAILY_LIMIT_SPIN 5016
#define IDC_SLOW_DOWN_ON 5017
#define IDC_SLOW_DOWN_OFF 5018
#define IDC_BATCH_FIRST 5019             // 5019 automatic, 5020 30, 5021 60, 5022 120 stocks
#define IDC_REALTIME_ESTIMATE 5023

// ---------------------------------------------------------------------------
// Online services: the network diagnosis dialog "通信診断" (resources/online.rc)
// of command 33193. Its template number is the program's own choice.
#define IDD_NET_DIAGNOSIS 1534
#define IDC_NET_DIAG_CODE 5026
#define IDC_NET_DIAG_REPORT 5027
#define IDC_NET_DIAG_SAVE 5028
#define IDC_NET_DIAG_COPY 5029
#define IDC_NET_DIAG_AGAIN 5030
#define IDC_NET_DIAG_LOG_FOLDER 5031
