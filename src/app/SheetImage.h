// The stock sheet's block, which is also its file (*.bst) byte for byte,
// the two older file forms that are still read, and the default column
// widths file. Every file is checked in a scratch block first: a file that
// fails the checks changes nothing.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int kSheetRowSlots = 5000;         // room of the row arrays
constexpr int kSheetMaxRows = 4999;          // every append stops here
constexpr int kSheetOldRowSlots = 4000;      // room of the 12,708-byte form
constexpr int kSheetWidthSlots = 64;
constexpr int kSheetColumns = 37;            // 0 code, 1 name, 2..36 values
constexpr int kSheetFirstValueColumn = 2;
constexpr int kSheetMinWidth = 10;
constexpr int kSheetMaxWidth = 256;
constexpr int kSheetDefaultWidth = 64;
constexpr int kSheetMaxRowHeight = 1000;
constexpr int kSheetPathBytes = 260;
constexpr int64_t kSheetFileBytes = 25708;
constexpr int64_t kSheetFile4000Bytes = 12708;
constexpr int64_t kSheetFile5000Bytes = 15708;
constexpr int64_t kSheetWidthsFileBytes = 256;
constexpr char kSheetWidthsFile[] = "bs_cellw.dat";

// The window placement as the window system stores it (44 bytes).
struct SheetPlacement {
    uint32_t length;
    uint32_t flags;
    uint32_t showCommand;
    int32_t minX, minY, maxX, maxY;
    int32_t normalLeft, normalTop, normalRight, normalBottom;
};
static_assert(sizeof(SheetPlacement) == 44);

struct SheetRect {
    int32_t left, top, right, bottom;
};

struct StockSheet {
    SheetPlacement placement;              // refreshed just before each save
    int32_t clientWidth;
    int32_t clientHeight;
    int32_t rowHeight;                     // of every row and of the header row
    int32_t charWidth;
    int32_t capsWidth;
    int32_t columnWidths[kSheetWidthSlots];   // only 0..36 are shown
    int32_t scrollWidth;                   // widths 2..36: the scrolled part
    int32_t modified;
    int32_t hasPath;
    char path[kSheetPathBytes];
    int32_t rowCount;                      // 0..4999
    int32_t anchorRow;                     // start of a Shift range, -1 none
    uint8_t selected[kSheetRowSlots];
    PackedStockCode codes[kSheetRowSlots];
    // Run-time values: written with the block, replaced after every load.
    SheetRect updateRect;
    uint32_t editWindow;                   // always 0 in the file: the handles live beside the block
    uint32_t editPrevProc;
    int32_t editShown;
    int32_t reserved[20];
};
static_assert(sizeof(StockSheet) == kSheetFileBytes);
static_assert(offsetof(StockSheet, clientWidth) == 44 && offsetof(StockSheet, rowHeight) == 52);
static_assert(offsetof(StockSheet, capsWidth) == 60 && offsetof(StockSheet, columnWidths) == 64);
static_assert(offsetof(StockSheet, scrollWidth) == 320 && offsetof(StockSheet, modified) == 324);
static_assert(offsetof(StockSheet, hasPath) == 328 && offsetof(StockSheet, path) == 332);
static_assert(offsetof(StockSheet, rowCount) == 592 && offsetof(StockSheet, anchorRow) == 596);
static_assert(offsetof(StockSheet, selected) == 600 && offsetof(StockSheet, codes) == 5600);
static_assert(offsetof(StockSheet, updateRect) == 25600 && offsetof(StockSheet, editWindow) == 25616);
static_assert(offsetof(StockSheet, editPrevProc) == 25620 && offsetof(StockSheet, editShown) == 25624);
static_assert(offsetof(StockSheet, reserved) == 25628);
// The head that all three file forms share.
constexpr size_t kSheetHeadBytes = offsetof(StockSheet, selected);

// A fresh block: zeroed, no anchor, every width 64.
void InitSheetBlock(StockSheet* sheet);
// The sum of widths 2..36.
int32_t SumScrolledWidths(const StockSheet& sheet);
// A width the grid can use: 10..256, anything else 64.
int32_t SaneColumnWidth(int32_t width);

// What a file's bytes gave.
enum class SheetImageCheck {
    Current,       // the 25,708-byte form
    Converted,     // an older form, widened: must be saved again
    UnknownSize,
    Damaged,       // a row count outside the form's room, or a field no sheet holds
};
// Reads a file image into out (a scratch block, fully overwritten on
// success, untouched otherwise). Damaged: modified or hasPath other than 0
// and 1, a path that does not end within its field, a row's flag other than
// 0 and 1 or a row's code that is not four code characters (old numbers
// converted first). Repairs what the window measures again: a row height
// outside 1..1000 becomes measuredRowHeight, a width outside 10..256 becomes
// 64, the path is terminated, selection flags beyond the rows are cleared,
// old numeric codes are converted and the run-time values reset.
SheetImageCheck ParseSheetImage(const void* bytes, int64_t size, int32_t measuredRowHeight, StockSheet* out);

// True for the three file sizes.
bool IsSheetFileSize(int64_t size);
bool IsSheetFile(const char* path);

enum class SheetLoadOutcome { Loaded, Converted, TooOld, ReadError, Damaged };
// Loads the file into sheet (through a scratch block): on success the path
// is the sheet's, modified is 0 (1 for an older form); on failure sheet is
// unchanged.
SheetLoadOutcome LoadSheetFile(const char* path, int32_t measuredRowHeight, StockSheet* sheet);

// The default widths: only a file of exactly 256 bytes whose every width
// lies within 10..256 is used; one of another size is ignored, one of the
// right size with another width is damaged.
enum class DefaultWidthsCheck { Valid, WrongSize, Damaged };
DefaultWidthsCheck CheckDefaultWidths(const void* bytes, int64_t size);
// False (widths unchanged) unless the check is Valid.
bool ParseDefaultWidths(const void* bytes, int64_t size, int32_t widths[kSheetWidthSlots]);
// bs_cellw.dat of the current folder; a damaged one is moved aside under a
// dated name and the user told once. True when its widths were taken.
bool ReadDefaultWidths(int32_t widths[kSheetWidthSlots]);
// 0 or the write's error.
int32_t WriteDefaultWidths(const int32_t widths[kSheetWidthSlots]);

// The file-name part of a path (after the last '\' or '/').
const char* SheetFileNamePart(const char* path);
// Sets path and hasPath; a path that does not fit is refused (false).
bool SetSheetPath(StockSheet* sheet, const char* path);
