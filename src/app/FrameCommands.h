// Command ids of the main window that the frame's own code uses: menus,
// toolbar buttons, accelerators and the system menu's window sizes.
#pragma once

#include "stockdb/ScreenPattern.h"

constexpr int kCommandFirstPattern = 32866;    // patterns 1..12: F1..F12, toolbar buttons 2..13
constexpr int kCommandLastPattern = 32877;
constexpr int kCommandFirstPatternCopy = 32916; // "パターン1へコピーする" .. 12
constexpr int kCommandLastPatternCopy = 32927;
constexpr int kCommandDownload = 32930;
constexpr int kCommandAddChart = 32807;
constexpr int kCommandDeleteChart = 32808;
constexpr int kCommandEraseForecast = 32910;
constexpr int kCommandSavePatterns = 32934;
constexpr int kCommandLoadPatterns = 32935;
constexpr int kCommandSize1600 = 33025;        // the system menu's window sizes
constexpr int kCommandSize1024 = 33026;
constexpr int kCommandSize800 = 33027;
constexpr int kCommandRenamePattern = 32915;
// The display switches.
constexpr int kCommandGroupList = 32827;
constexpr int kCommandGuideLines = 32828;
constexpr int kCommandSplitAdjusted = 32835;
constexpr int kCommandWeekSeparators = 32857;
constexpr int kCommandTickGrid = 33031;
constexpr int kCommandFullLineRange = 33032;
constexpr int kCommandShortNames = 33087;
constexpr int kCommandAverageLines = 33140;
constexpr int kCommandAverageValues = 33141;
constexpr int kCommandExitProfit = 33142;
constexpr int kCommandValueWindow = 32817;     // Ctrl+SPACE
constexpr int kCommandValuePanel = 32888;      // SPACE
constexpr int kCommandFetchPastPrices = 33182;  // "この銘柄の全過去株価を取得(TS)"
// The memo commands.
constexpr int kCommandUndo = 20000;
constexpr int kCommandCut = 20002;
constexpr int kCommandDelete = 20005;
constexpr int kCommandNewMemo = 33002;
constexpr int kCommandEditMemo = 33003;
constexpr int kCommandMemoArrow = 33028;
constexpr int kCommandMemoFirstPreset = 33103;   // custom sizes 1..3: 33103..33105
constexpr int kCommandMemoDefaultSize = 33109;
constexpr int kCommandMemoFont = 33180;
constexpr int kCommandMemoFontReset = 33181;
constexpr int kCommandTimeBack = 32909;        // Ctrl+B: time-back mode on or off

// The command that adds (or removes) a pane of each kind, in kind order.
constexpr int kPaneKindCommands[kPaneKindCount] = {32801, 32811, 32791, 32792, 32793, 32794, 32795,
                                                   32796, 32797, 32798, 32799, 32800, 32812, 32813};
// The pane kind of a pane command, -1 for any other command.
constexpr int PaneKindOfCommand(int command)
{
    for (int kind = 0; kind < kPaneKindCount; ++kind)
        if (kPaneKindCommands[kind] == command) return kind;
    return -1;
}
