// Applying the settings files of a downloaded package: a whole settings
// image (its display fields), a group file (all groups but the last
// twenty), and the trend lines and memos merged into the user's own.
// Each kind asks before anything changes and reports in its own box. A
// downloaded file is read and checked whole before the live tables change,
// and a change that cannot be saved is taken back, so a bad package or a
// full disk never costs the user what they had.
#pragma once

#include "analysis/TrendLineTable.h"
#include "chart/Memos.h"

#include <cstdint>

constexpr int64_t kSettingsImageFileBytes = 6812;
constexpr int64_t kGroupFileBytes = 2534568, kOldGroupFileBytes = 1798728;
constexpr int64_t kTrendLinePackageBytes = 1240008, kOldTrendLinePackageBytes = 760008;

struct SettingsFileInfo {
    char path[260];
    uint32_t size;
    uint8_t isSettingsImage;
    uint8_t isGroupFile;
    uint8_t isTrendLineFile;
    uint8_t isMemoFile;
};

// By size (and for memos by the header's record size); true for one of the
// four kinds.
bool ClassifySettingsFile(const char* path, SettingsFileInfo* info);
// Asks, applies and reports one file; the frame is refreshed in every case.
void ApplySettingsFile(const char* path);

// Why the file of a package would not load.
enum class SettingsFileFault : int32_t {
    None = 0,
    UnknownKind,   // a size (and header) of none of the four kinds, or no file
    FailsChecks,   // the loader of its kind would refuse it (or, for vlmra.dat, default a field)
};
// The file classified and checked, reading only, by the checks its kind's
// loader makes when the program starts.
SettingsFileFault CheckSettingsFile(const char* path);
// A package's files (the paths of its folder's *.dat files in the
// listing's order). Every file is checked before any is applied: one that
// fails refuses the whole package, with a log line and a box naming the
// file, and nothing changes (false). Otherwise each file is applied as
// ApplySettingsFile does (true).
bool ApplySettingsPackage(const char* const* paths, int count);
void MergeDownloadedTrendLines(const char* path);
void MergeDownloadedMemos(const char* path);

// What the application does around the tables (set by the program at
// start-up; every hook may be null).
struct SettingsApplyHooks {
    // Pattern 0 made current, "1001" in the top chart and its lists, the
    // fonts applied with the image's sizes.
    void (*showSettingsImage)();
    // Group menus, combos and lists refilled, all stocks recomputed, redraw.
    void (*showGroups)();
    void (*redrawAllCharts)();
    // Layout, repaint and menu state after every file.
    void (*refreshFrame)();
};
void SetSettingsApplyHooks(const SettingsApplyHooks& hooks);

// --- The merges on tables (portable, also for the tests and benchmark) --------

struct PackageMergeCount {
    int32_t added;
    int32_t duplicates;
    int32_t removed;             // supplied items of an earlier package dropped
    bool limitReached;
};
// Drops the supplied lines (fromDefault 1) of live, then appends every
// downloaded line that live does not hold yet (same code, both ends, pane
// kind and period), marked supplied, unselected and never armed for an
// order, until live holds kMaxTrendLines.
PackageMergeCount MergeTrendLineTables(TrendLineTable* live, const TrendLineTable& downloaded);
// The same for memos (same code, pane kind, period, anchor date and text);
// the result is a new block (null when memory is short), live is unchanged.
MemoTable* MergeMemoTables(const MemoTable& live, const MemoTable& downloaded, PackageMergeCount* count);
