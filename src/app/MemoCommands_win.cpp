/*
 * Carries out the memo commands on the shared memo table: it finds a memo, by selection or by a
 * point of the frame, changes it and redraws. A hit test turns a point into a table index, and the
 * double-click and the pop-up both select that memo before they go on. Records are addressed by
 * index and looked up again after a dialog, since the table may change while it is open. A memo
 * whose arrow setting changed is anchored again through the first chart and pane that accept it.
 * Only the memo dialog's path calls the save here.
 */
#include "app/MemoCommands_win.h"

#include "../../resources/ResourceIds.h"
#include "app/ChartSlots.h"
#include "app/FrameCommands.h"
#include "app/FrameState.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "chart/MemoDialog_win.h"
#include "chart/MemoGeometry.h"
#include "chart/Memos.h"
#include "chart/MemosTexts.h"
#include "chart/Palette.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "platform/FileErrors.h"
#include "platform/MenuItems_win.h"
#include "platform/Ui.h"

#include <cstdio>

namespace {

// Loaded on the first right click over a memo and kept for later ones; a failed load leaves it
// null, so the next click tries again.
HMENU s_memoPopup = nullptr;

void ShowNoMemoryForMemo() { ShowMessageText(nullptr, kTextMemoNoMemory, kProgramTitle, kMsgOk); }

// The menus are updated too, because some of their items depend on whether a memo is selected.
void RedrawAfterMemoChange()
{
    RedrawAllCharts();
    UpdateMenus();
}

// The first chart of the current pattern that shows the memo: the memo is
// pointed at what lies under its box there.
void ReanchorMemoOnScreen(int index)
{
    // Callers pass an index they worked out earlier, so it is checked against the present count
    // before a record is taken.
    if (!g_memoTable || index < 0 || index >= g_memoTable->count) return;
    MemoRecord* memo = &MemoRecords(g_memoTable)[index];
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        const ChartSlot& chart = CurrentSlot(slot);
        const ChartView* view = SlotView(slot);
        if (!view) continue;
        for (int pane = 0; pane < LayoutPaneCount(chart); ++pane)
            if (ReanchorMemo(memo, chart, *view, pane)) return;
    }
}

// Each selected memo is flipped by itself, so a mixed selection swaps: with arrows shown, hidden,
// shown it ends hidden, shown, hidden. The caller redraws once after the loop.
void ToggleSelectedMemoArrows()
{
    if (!g_memoTable) return;
    for (int32_t i = 0; i < g_memoTable->count; ++i) {
        MemoRecord& memo = MemoRecords(g_memoTable)[i];
        if (!memo.selected) continue;
        memo.arrowHidden = memo.arrowHidden ? 0 : 1;
        ReanchorMemoOnScreen(i);
    }
}

// The memo under a point of the frame in the chart there, or -1.
int MemoAtPoint(int x, int y)
{
    // Slot and pane are tested before the hit test because a point outside the charts gives no
    // view to measure in.
    int slot, pane;
    FindChartAtPoint(x, y, &slot, &pane);
    if (slot < 0 || pane < 0 || !SlotView(slot)) return -1;
    int part = 0;
    return HitTestMemo(g_memoTable, CurrentSlot(slot), *SlotView(slot), pane, x, y, &part);
}

// The pop-up shows the memo's arrow and which of its sizes it is drawn with.
void CheckMemoPopupItems(HMENU popup, const MemoRecord& memo)
{
    // The preset ids follow each other, so preset p is ID_MEMO_PRESET_FIRST + p. One size item at
    // most is marked: any customSize but 1 marks the default, whatever preset the record still
    // holds.
    const auto check = [popup](int command, bool on) { SetMenuCheck(popup, command, on); };
    check(ID_MEMO_ARROW, memo.arrowHidden == 0);
    check(ID_MEMO_DEFAULT_SIZE, memo.customSize != 1);
    for (int p = 0; p < kMemoPresets; ++p) check(ID_MEMO_PRESET_FIRST + p, memo.customSize == 1 && memo.preset == p);
}

// An error of 0 means the file was written. Otherwise the memo stays changed in memory and the
// user is told the reason.
void SaveMemosAfterDialog()
{
    const int32_t error = SaveMemoFile();
    if (error == 0) return;
    char why[256], text[512];
    DescribeFileError(error, why, sizeof why);
    snprintf(text, sizeof text, kTextMemoSaveFailed, why);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

}  // namespace

// The checks run from the table to the slot and then the pane, as the pane count can only be asked
// of a chart that is shown.
bool CreateMemoOnSelectedPane()
{
    const int slot = g_frame.selectedSlot, pane = g_frame.selectedPane;
    if (!g_memoTable || !IsShownSlot(slot) || pane < 0 || !SlotView(slot)) return false;
    const ChartSlot& chart = CurrentSlot(slot);
    if (pane >= LayoutPaneCount(chart)) return false;
    MemoCrosshair crosshair = {};
    // The cross-hair counts only when it stands on a bar of this very pane; bar and value are
    // filled in regardless, and shown tells whether they apply.
    crosshair.shown = g_frame.cursorSlot == slot && g_frame.cursorPane == pane && g_frame.cursorBar >= 0;
    crosshair.bar = g_frame.cursorBar;
    crosshair.value = g_frame.cursorValue;
    MemoRecord memo;
    PlaceNewMemo(chart, *SlotView(slot), pane, crosshair, *g_memoTable, g_sharedGdi.memoMetrics.tmHeight,
                 FindBlackNamedColor(), kTextNewMemo, &memo);
    // A negative result means the table could not take the memo; the message is shown and nothing
    // is redrawn.
    if (AppendMemo(&memo, -1) < 0) {
        ShowNoMemoryForMemo();
        return false;
    }
    RedrawAfterMemoChange();
    return true;
}


void EditMemo(int index)
{
    if (!g_memoTable || index < 0 || index >= g_memoTable->count) return;
    // The dialog works on a copy: nothing may hold a record of the block
    // while a message loop runs.
    MemoRecord memo = MemoRecords(g_memoTable)[index];
    const bool arrowWasShown = memo.arrowHidden == 0;
    if (RunMemoDialog(g_frameWindows.frame, &memo, g_memoTable) != kMemoDialogOk) return;
    // Table and index are checked a second time because the dialog's message loop may have changed
    // both.
    if (!g_memoTable || index >= g_memoTable->count) return;
    MemoRecords(g_memoTable)[index] = memo;
    // Only a change from shown to hidden anchors the memo again here; an arrow that was already
    // hidden keeps its anchor.
    if (arrowWasShown && memo.arrowHidden == 1) ReanchorMemoOnScreen(index);
    RedrawAfterMemoChange();
    SaveMemosAfterDialog();
}

// True means that a memo was hit, even if the dialog is then cancelled. The redraw comes first so
// that the selection is visible behind the dialog.
bool EditMemoAtPoint(int x, int y)
{
    const int index = MemoAtPoint(x, y);
    if (index < 0) return false;
    SelectMemo(index);
    RedrawAllCharts();
    EditMemo(index);
    return true;
}

bool TrackMemoPopupAt(HWND window, int x, int y)
{
    const int index = MemoAtPoint(x, y);
    if (index < 0) return false;
    SelectMemo(index);
    RedrawAfterMemoChange();
    // The resource is a menu bar, which cannot be tracked itself, so its first submenu is what
    // pops up.
    if (!s_memoPopup) s_memoPopup = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_MEMO_POPUP));
    HMENU popup = s_memoPopup ? GetSubMenu(s_memoPopup, 0) : nullptr;
    // Still true without a pop-up: the memo was found and selected, so the click is used up.
    if (!popup) return true;
    CheckMemoPopupItems(popup, MemoRecords(g_memoTable)[index]);
    POINT screen = {x, y};
    // The point arrives in the window's client coordinates, while TrackPopupMenu wants screen
    // coordinates. The chosen command reaches the window as an ordinary WM_COMMAND.
    ClientToScreen(window, &screen);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, window, nullptr);
    return true;
}

void NewMemoCommand() { CreateMemoOnSelectedPane(); }
// EditMemo turns away a negative index, so no check is needed here.
void EditSelectedMemoCommand() { EditMemo(FirstSelectedMemo()); }

void ToggleMemoArrowCommand()
{
    ToggleSelectedMemoArrows();
    RedrawAfterMemoChange();
}

void MemoDefaultSizeCommand()
{
    ClearMemoFontPreset();
    RedrawAfterMemoChange();
}

// Presets count from 0 here and from 1 in the command names, so the third command passes 2.
void MemoPresetCommand(int preset)
{
    ApplyMemoFontPreset(preset, MemoSettingsSizes());
    RedrawAfterMemoChange();
}
void MemoPreset1Command() { MemoPresetCommand(0); }
void MemoPreset2Command() { MemoPresetCommand(1); }
void MemoPreset3Command() { MemoPresetCommand(2); }

void ChooseMemoFontCommand()
{
    // Redraws only when the call reports a change.
    if (ChooseMemoFont()) RedrawAfterMemoChange();
}

void ResetMemoFontCommand()
{
    if (ResetMemoFont()) RedrawAfterMemoChange();
}

void UpdateMemoMenuItems(HMENU menu)
{
    if (!menu) return;
    const UINT selected = IsAnyMemoSelected() ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(menu, ID_EDIT_EDIT_MEMO, MF_BYCOMMAND | selected);
}
