// The signal strip and the volume-by-price shading in the running program
// on the demo market: the demo signal file in PLUGIN is found at start-up,
// a daily chart with the shading option shows both, on the white and on
// the black palette.
#include "GuiSupport_win.h"

#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/SignalFile.h"
#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/MessageLoop_win.h"
#include "app/PatternCommands.h"
#include "app/Startup_win.h"
#include "chart/ChartHighlights_win.h"
#include "chart/Palette.h"
#include "chart/PriceScale.h"
#include "demodata/DemoChart.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <string>

#include <windows.h>

namespace {

constexpr uint32_t kShadingOption = 1u << 8;

// Bars of the first chart whose strip shows at least one triangle.
int BarsWithSignals()
{
    const ChartView& view = *SlotView(0);
    const ChartSlot& slot = CurrentSlot(0);
    int bars = 0;
    for (int32_t bar = FirstShownBar(slot, view); bar <= LastShownBar(slot, view) && bar < DisplayedBarCount(slot, view); ++bar)
        bars += StripSignalKindsAtBar(slot.code, &view, bar) != 0 ? 1 : 0;
    return bars;
}

// The charts painted now and what the paint queued handled.
void Repaint(HWND frame)
{
    PaintedNow(frame);
    RunProgramUntilIdle();
}

}  // namespace

int RunSignal(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    const SignalSettings* file = GetLoadedSignalSettings();
    Note("signal file %s, entries %d", g_settings.signalFilePath, file ? file->entryCount : -1);
    Check(file != nullptr && file->entryCount == 4, "the demo signal file in PLUGIN was loaded at start-up");

    const PackedStockCode stock = g_stockTable->records[5].info.code;
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 1;
    pattern.slots[0] = DemoChartSlot(stock, 0, 5, {{kPaneCandles, 0x3 | kShadingOption}, {kPaneVolume, 0x1}});
    pattern.slots[0].group = 0;
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    SwitchScreenPattern(0, 1);
    BringToFront(frame);
    Repaint(frame);
    Check(CurrentSlot(0).code == stock, "the chart shows the chosen stock");
    const int signalBars = BarsWithSignals();
    Note("bars with signals %d", signalBars);
    Check(signalBars > 0, "the strip has signals of the demo file on the shown bars");
    ShadingPaintCounts counts = LastShadingPaintCounts();
    Note("shading columns %d, fills %d", counts.columns, counts.fills);
    Check(counts.fills > 0, "the shading was painted behind the candles");
    SaveScreenshot(out + "\\01-strip-and-shading.bmp");

    const PalettePreset* inverted = FindPalettePreset(kPresetInverted);
    Check(inverted != nullptr, "the black palette exists");
    if (inverted) {
        for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = inverted->entries[entry];
        Repaint(frame);
        counts = LastShadingPaintCounts();
        Check(counts.fills > 0, "the shading was painted on the black palette");
        SaveScreenshot(out + "\\02-black-palette.bmp");
    }

    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    return Finish();
}
