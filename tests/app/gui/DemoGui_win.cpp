// The demo folder as a newcomer first meets it: made ready by the demo
// writer, the program starts without asking for a recalculation, the demo
// scenario is usable, and its back-test run from the menu with the
// dialog's defaults ends in a result sheet that holds trades, each of
// about the default purchase amount.
#include "GuiSupport_win.h"
#include "analysis/Groups.h"
#include "app/FrameLayout.h"
#include "app/FrameState.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartMarks.h"
#include "platform/Cp932_win.h"
#include "demodata/DemoReady.h"
#include "simulator/ScenarioEditing.h"
#include "simulator/Scenarios.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kParamsTitle[] = L"トレードシミュレータの検証パラメータ設定";
// The bound of the whole run from OK to the shown sheet, on a loaded machine.
constexpr DWORD kRunBoundMs = 300000;

// The back-test from the menu: OK in the parameters dialog with its
// defaults, pressed by a second thread while this one runs the dialog's
// loop and the run's pump; the shown result sheet, or null.
HWND RunDemoBacktest(HWND frame, bool* sawParams)
{
    const std::vector<HWND> before = SimSheetWindows();
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_OPTIONS_SIMULATOR, 0), 0);
    std::atomic<bool> handDone{false};
    std::thread hand([&] {
        HWND d = HandWaitForDialog(kParamsTitle, 100, true);
        *sawParams = d != nullptr;
        if (d) {
            HandPressButton(d, IDOK);
        }
        handDone = true;
    });
    HWND sheet = nullptr;
    RunProgramUntil([&] { return handDone && (sheet = NewSimSheetSince(before)) != nullptr; }, kRunBoundMs);
    hand.join();
    return sheet;
}

// The pixels of the rectangle (client coordinates of the window) that have
// one of the colours.
int PixelsOfColours(HWND window, const ChartRect& rect, const std::vector<COLORREF>& colours)
{
    HDC dc = GetDC(window);
    int found = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (std::find(colours.begin(), colours.end(), GetPixel(dc, x, y)) != colours.end()) ++found;
    ReleaseDC(window, dc);
    return found;
}

// With the volume pane selected, the candle pane's caption stays where it
// stands when its own pane is selected, in the signal strip, and reads on
// the chart's background: no cell or triangle of the strip shows in its box.
void CheckCandleCaptionWithAnotherPaneSelected(const std::string& out, HWND frame)
{
    ClickAt(CentreOf(frame, SlotView(0)->layout.panes[1].plotRect));
    Check(g_frame.selectedSlot == 0 && g_frame.selectedPane == 1, "a click selected the volume pane");
    ShotAfterRedraw(out, "02-volume-pane-selected.bmp", frame);
    std::vector<COLORREF> strip;
    for (int row = 0; row < kStripRows; ++row) {
        strip.push_back(PaletteColor(kStripRowBackground + row));
        strip.push_back(PaletteColor(kStripTriangle + row));
    }
    const ChartRect box = PaneMenuButton(SlotView(0)->layout.panes[0]);
    Check(!IsEmptyRect(box) && PixelsOfColours(frame, box, strip) == 0,
          "the candle pane's caption shows no cell of the signal strip when another pane is selected");
}

}  // namespace

int RunDemo(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    Check(MakeDemoFolderReady(argv[2]), "the demo writer made the folder ready");
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    Check(g_settings.recalculationNeeded == 0 && g_settings.scenarioStale == 0,
          "the start asks for no recalculation");
    const StockGroup& entry = g_groupTable->groups[kDemoEntryGroup];
    Note("entry group '%s': %d members", Utf8(WideFromCp932(entry.name)).c_str(), entry.memberCount);
    Check(entry.signalKind == kSignalShortBuy && entry.automatic == 1, "the demo's entry group holds a buy signal");
    Check(g_groupTable->groups[0].memberCount == g_stockTable->count, "the market group lists every stock at once");
    Check(g_scenarioTable.scenarios[kDemoScenario].valid != 0, "the demo scenario is usable");
    ShotAfterRedraw(out, "01-main-window.bmp", frame);
    CheckCandleCaptionWithAnotherPaneSelected(out, frame);

    g_currentScenarioIndex = kDemoScenario;
    bool sawParams = false;
    HWND sheet = RunDemoBacktest(frame, &sawParams);
    SimSheetView* view = sheet ? FindSimSheetView(sheet) : nullptr;
    const int trades = view ? view->sheet->tradeCount : -1;
    Note("back-test of the demo scenario: %d trades", trades);
    Check(sawParams, "the back-test's parameters dialog opened from the menu");
    Check(sheet != nullptr, "the back-test ended in a shown result sheet");
    Check(trades > 0, "the demo scenario's back-test found trades");
    // The demo's units and prices are those a purchase amount of a million
    // yen buys: every trade is about that amount, none tens of millions.
    int64_t smallest = INT64_MAX, largest = 0;
    for (int t = 0; view && t < trades; ++t) {
        const TradeRecord& trade = view->sheet->trades[t];
        const int64_t amount = int64_t{trade.shares} * trade.entryPrice;
        smallest = std::min(smallest, amount);
        largest = std::max(largest, amount);
    }
    Note("trade amounts %lld .. %lld yen", static_cast<long long>(smallest), static_cast<long long>(largest));
    Check(trades > 0 && smallest >= 500000 && largest <= 1500000,
          "every trade of the default million yen is between half a million and one and a half million yen");
    if (sheet) ShotAfterRedraw(out, "03-result-sheet.bmp", sheet);

    // The sheets go without their save questions.
    for (HWND window : SimSheetWindows()) {
        if (SimSheetView* shown = FindSimSheetView(window)) shown->sheet->modified = 0;
        DestroyWindow(window);
    }
    SendMessageW(frame, WM_CLOSE, 0, 0);
    return Finish();
}
