// The checks behind the small dialogs of the main window and the
// indicator-parameter sheet: typed numbers and texts brought into their
// fields, and the rules that decide what a dialog accepts or enables. The
// dialog procedures (SmallDialogs_win.cpp, IndicatorSheet_win.cpp) only move
// values between their controls and these.
#pragma once

#include <cstdint>

// --- Typed numbers and texts --------------------------------------------------

// The number an edit holds, read in 64 bits so that a huge number never
// wraps into range: leading blanks and one sign allowed, digits to the end
// (saturating far beyond any field). False for anything else, empty included.
bool ParseDialogNumber(const char* text, int64_t* value);
// The edit's number brought into min..max; a text that is no number counts
// as min.
int32_t ClampDialogNumber(const char* text, int32_t min, int32_t max);

// A code page 932 text cut to a field of fieldBytes bytes: at most
// fieldBytes - 1 bytes, never half a double-byte character, zero-terminated.
// Returns the bytes kept.
int CutTextToField(const char* text, char* field, int fieldBytes);

// --- Pane heights (266) ---------------------------------------------------------

constexpr int kPaneHeightMin = 5;
constexpr int kPaneHeightMax = 200;
constexpr int kEditablePaneKinds = 13;   // pane kinds 1..13; candles stay at 100

// --- Font sizes (300) -----------------------------------------------------------

// Program font, memo text size, memo line spacing: the up-down ranges.
struct FontSizeRange {
    int32_t min;
    int32_t max;
};
constexpr int kFontSizeFields = 3;
constexpr FontSizeRange kFontSizeRanges[kFontSizeFields] = {{12, 32}, {1, 32}, {0, 32}};
// Cancel puts the remembered sizes back only when one of them changed.
bool FontSizesChanged(const int32_t remembered[kFontSizeFields], const int32_t now[kFontSizeFields]);

// --- Window size (231) ----------------------------------------------------------

constexpr int32_t kScreenSizeFloor = 64;
constexpr int32_t kScreenSizeStart = 500;
// Which edit refuses the size: 0 none, 1 the width, 2 the height (the
// width first). A refused value is raised to the floor in place.
int RefuseScreenSize(int32_t* width, int32_t* height);

// --- Trend-line tidy (264) -----------------------------------------------------

constexpr int32_t kTidyProposalThreshold = 11;   // from this many lines a tenth is proposed
int32_t ProposedTidyCount(int32_t lineCount);

// --- Data source (200) -----------------------------------------------------------

constexpr int kDataService2IdChars = 87;
constexpr int kDataService2PasswordChars = 23;
struct DataSourceInput {
    int32_t source;            // 0, 1 or 2
    bool realtime;
    int32_t service2IdBytes;   // the lengths the edits hold
    int32_t service2PasswordBytes;
    int32_t brokerIdBytes;
    int32_t brokerPasswordBytes;
};
bool DataSourceOkEnabled(const DataSourceInput& input);

// --- Indicator-parameter sheet ---------------------------------------------------

constexpr int kParameterSheetPages = 15;
// The page the sheet opens on: the remembered one, or the first when the
// stored number is no page (an older settings file, say).
int ParameterSheetStartPage(int32_t remembered);
