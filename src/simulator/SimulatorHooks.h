// What the result-sheet windows need of the program above them: the main
// window's charts, its stock search, its dropped-file handling and the
// shared clipboard writer. Installed at start-up (app/LayerHooks_win.cpp);
// a hook that is not installed does nothing and reports that nothing was
// done.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

enum class TypedStock { Code, Name, NoMatch, Cancelled };

struct SimulatorHooks {
    // The trade's stock in the main window's selected chart (chart 0 when
    // the selected one is outside the pattern), scrolled between the two
    // dates; the highlight is already set. False when there is no chart.
    bool (*showTradeOnChart)(PackedStockCode code, PackedDate entryDate, PackedDate exitDate) = nullptr;
    // A typed text as a stock: a code, or a name matched (the user choosing
    // among several in a dialog owned by owner).
    TypedStock (*resolveTypedStock)(void* owner, const char* text, PackedStockCode* code) = nullptr;
    // The dropped files (an HDROP), each opened as what it is; finishes the drop.
    void (*handleDroppedFiles)(void* drop) = nullptr;
    // The text on the clipboard (code page 932); false, told to the user, when it failed.
    bool (*putTextOnClipboard)(void* owner, const char* text, size_t length) = nullptr;
    // Every mouse, key and command message of a sheet is user input for the
    // program's idle rule.
    void (*noteUserInput)() = nullptr;
    // The program's shared mouse drag mode (16 resizing a column, 17
    // selecting rows, 0 none).
    void (*setDragMode)(int mode) = nullptr;
    // The program's column cursors: 0 a column border, 1 a header, 2 a
    // header with Ctrl held; null for the arrow.
    void* (*columnCursor)(int kind) = nullptr;
    // The show command the program was started with.
    int (*startupShowCommand)() = nullptr;
    // After a restore changed groups and a scenario: the group menus, every
    // chart's group combo and list, and the charts recomputed and redrawn.
    void (*followRestoredGroups)() = nullptr;
};
extern SimulatorHooks g_simulatorHooks;

// What the back-test command needs of the program around a run. Not
// installed: no run starts (nothing claims a run that did not happen).
struct BacktestHooks {
    // The stock table and groups written to their files and the live feeds
    // stopped; false (the user told why) when a file could not be written.
    bool (*bringTablesToFiles)() = nullptr;
    // The stock table and groups read back from their files, the charts
    // recomputed.
    void (*readTablesBack)() = nullptr;
    // Waiting messages handled (at most 100) with the dialog's own keys
    // first; null: the program's plain pump.
    void (*pumpMessages)(void* dialog) = nullptr;
    // After the scenario table changed: the charts' group lists refreshed.
    void (*refreshChartGroupLists)() = nullptr;
};
extern BacktestHooks g_backtestHooks;
