// velmora_gui_driver valuewindow <data folder> <output folder>
//   velmora's start-up in this process on the demo data, then the value
//   window and the value panel: Ctrl+SPACE and SPACE switching between
//   them, the window following the hover bar (the hover state is set and
//   SetCursorBar called, as the mouse tracking will), dragged with real
//   mouse input, docked to the right edge and kept there when the main
//   window is resized, a drag whose capture is taken away, and the
//   options, position, docking and panel width found in vlmra.dat after
//   the exit. Screenshots: the window over an Ichimoku pane beyond the
//   last bar, and the panel beside one, two and three charts and beside
//   the fourteen panes of an index's monthly chart.
#include "GuiSupport_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "app/FrameDisplay.h"
#include "app/FrameValues.h"
#include "app/PatternCommands.h"
#include "chart/PriceScale.h"
#include "chart/Scales.h"
#include "chart/ScalesTexts.h"
#include "chart/SharedGdi_win.h"
#include "chart/ValueRows.h"
#include "chart/ValueWindow_win.h"
#include "demodata/DemoChart.h"
#include "platform/Cp932_win.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kValueWindowId = 400;
constexpr int kPanelWidth = 150;

void SetUpValuePatterns(PackedStockCode stock)
{
    ScreenPattern* patterns = g_settings.screenPatterns;
    constexpr uint32_t kAverages = 0x3, kBands = (1u << 10) | (1u << 11) | (1u << 12);
    patterns[0].chartCount = 1;
    patterns[0].slots[0] = DemoChartSlot(stock, 0, 5, {{kPaneIchimoku, 0}, {kPaneCandles, kAverages | kBands}, {kPaneRsi, 0x7}});
    patterns[1].chartCount = 2;
    patterns[1].slots[0] = DemoChartSlot(stock, 0, 5, {{kPaneCandles, kAverages | (1u << 17)}, {kPaneVolume, 0x3}, {kPaneMacd, 0}});
    patterns[1].slots[1] = DemoChartSlot(stock, 1, 5, {{kPaneIchimoku, 0}, {kPaneDmi, 0}, {kPaneStochastics, 0}});
    patterns[2].chartCount = 3;
    patterns[2].slots[0] = DemoChartSlot(stock, 0, 3, {{kPaneCandles, 0x1}, {kPaneDeviation, 0x3}, {kPaneSroc, 0}});
    patterns[2].slots[1] = DemoChartSlot(stock, 0, 3, {{kPaneObv, 0}, {kPaneVolumeRatio, 0}, {kPanePsychological, 0x1}});
    patterns[2].slots[2] = DemoChartSlot(stock, 2, 7, {{kPaneCandles, 0x7}, {kPaneVolume, 0}, {kPaneRci, 0x3}});
    // Every pane kind under one monthly chart of the main index, whose
    // volumes are kept in thousands: low panes and wide volumes.
    patterns[3].chartCount = 1;
    patterns[3].slots[0] = DemoChartSlot(
        kReferenceIndexCode, 2, 7,
        {{kPaneCandles, 0x3}, {kPaneIchimoku, 0}, {kPaneVolume, 0x3}, {kPaneRsi, 0x7}, {kPaneRci, 0x3}, {kPaneDeviation, 0x3},
         {kPaneStochastics, 0}, {kPaneMacd, 0}, {kPaneDmi, 0}, {kPaneSroc, 0}, {kPanePsychological, 0x1}, {kPaneObv, 0},
         {kPaneVolumeRatio, 0}, {kPaneAdvanceDecline, 0}});
    for (int index = 0; index < 4; ++index)
        for (ChartSlot& slot : patterns[index].slots) slot.group = 0;
    // The switch to it keeps the index rather than carrying the stock shown.
    patterns[3].slots[0].stockFixed = 1;
}

void CtrlKey(WORD key)
{
    SendChord(VK_CONTROL, key);
    RunProgramUntilIdle();
}

// A real press in the middle of the window, waited for until the drag it
// must start is on (a failed finding when it never is). The pointer's place.
POINT PressOnWindow(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT start = {client.right / 2, client.bottom / 2};
    ClientToScreen(window, &start);
    MovePointerTo(start);
    LeftButton(true);
    const bool dragging = RunProgramUntil([] { return IsValueWindowDragging(); });
    if (!dragging) {
        POINT at;
        GetCursorPos(&at);
        Note("the press at %ld,%ld (pointer at %ld,%ld) started no drag", start.x, start.y, at.x, at.y);
    }
    Check(dragging, "a press on the value window starts its drag");
    return start;
}

POINT PositionInFrame(HWND frame, HWND window);
SIZE ClientSize(HWND window);

// A press on the window, moves in steps by (dx, dy), a release. Where the
// window stood is taken after the press: the pointer coming over the
// window refreshes it, and a window that stood past the frame's edge is
// pulled back in by its new width. The pointer's real travel; whether the
// window travelled with it.
bool Drag(HWND frame, HWND window, int dx, int dy, POINT* pressedAt, POINT* travel)
{
    const POINT from = PressOnWindow(window);
    RECT before;
    GetWindowRect(window, &before);
    if (pressedAt) *pressedAt = PositionInFrame(frame, window);
    POINT corner = {before.left, before.top};
    ScreenToClient(frame, &corner);
    constexpr int kSteps = 6;
    for (int step = 1; step <= kSteps; ++step) MovePointerTo(POINT{from.x + dx * step / kSteps, from.y + dy * step / kSteps});
    // The last move's message may still be on its way: waited for until
    // the window stands where the pointer puts it, kept inside the main
    // window as a drag keeps it (a drag past an edge stops there).
    POINT to;
    const bool followed = RunProgramUntil([&] {
        GetCursorPos(&to);
        ValueWindowPlace place = {corner.x + to.x - from.x, corner.y + to.y - from.y, before.right - before.left,
                                  before.bottom - before.top};
        const SIZE client = ClientSize(frame);
        ClampValueWindowPlace(&place, client.cx, client.cy, g_settings.valueWindowPlacement[2] != 0,
                              g_settings.valueWindowPlacement[3] != 0, true);
        const POINT now = PositionInFrame(frame, window);
        return now.x == place.x && now.y == place.y;
    });
    LeftButton(false);
    *travel = POINT{to.x - from.x, to.y - from.y};
    return followed;
}

POINT PositionInFrame(HWND frame, HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    POINT corner = {rect.left, rect.top};
    ScreenToClient(frame, &corner);
    return corner;
}

SIZE ClientSize(HWND window)
{
    RECT rect;
    GetClientRect(window, &rect);
    return SIZE{rect.right, rect.bottom};
}

SIZE OuterSize(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

std::string Caption(HWND window)
{
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return Cp932FromWide(text);
}

bool HasRowLabelled(const char* label)
{
    for (int i = 0; i < g_valueRows.count; ++i)
        if (strcmp(g_valueRows.rows[i].label, label) == 0) return true;
    return false;
}

// The pointer over a bar of a pane, as the mouse tracking will set it.
void HoverAt(int slot, int pane, int bar, int value)
{
    g_frame.hoverSlot = slot;
    g_frame.hoverPane = pane;
    g_frame.hoverBar = bar;
    SetCursorBar(slot, pane, bar, 100, 100, value, true);
    RunProgramUntilIdle();
}

void CheckWindowBasics(HWND frame, HWND window)
{
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    Note("class %s", Utf8(className).c_str());
    Check(wcscmp(className, L"VMNUMCHILDWINDCLASSNAME") == 0, "the value window's class is string 158");
    Check(GetDlgCtrlID(window) == kValueWindowId && GetParent(window) == frame, "it is child 400 of the main window");
    const SIZE size = OuterSize(window);
    Note("window size %ld x %ld", size.cx, size.cy);
    Check(size.cx >= 110 && size.cy >= 60, "the window is at least 110 x 60");
}

void CheckWindowFollowsHover(HWND frame, HWND window, const std::string& out)
{
    const int bars = DisplayedBarCount(CurrentSlot(0), *SlotView(0));
    Note("bars of the chart %d", bars);
    HoverAt(0, 0, bars + 9, 1234);
    Note("caption %s, rows %d", Utf8(WideFromCp932(Caption(window).c_str())).c_str(), g_valueRows.count);
    Check(Caption(window) == Cp932FromWide(L"一目均衡表"), "the caption names the Ichimoku pane");
    Check(HasRowLabelled(Cp932FromWide(L"先行スパン１").c_str()) && HasRowLabelled(Cp932FromWide(L"先行スパン２").c_str()),
          "beyond the last bar the window lists the two leading spans");
    Check(g_valueRows.count == 5, "and only the date, the spans, the separator and the pointer value");
    const std::string beyondDate = g_valueRows.rows[0].label;
    ShotAfterRedraw(out, "01-window-ichimoku-beyond.bmp", frame);

    HoverAt(0, 2, bars - 30, 5012);
    Check(Caption(window) == "RSI", "over the RSI pane the caption follows");
    Check(beyondDate != g_valueRows.rows[0].label, "and the date row follows the hover bar");
    Check(HasRowLabelled(Cp932FromWide(L"★指示値").c_str()), "the pointer value is listed");
    HoverAt(0, 1, bars - 1, 1500);
    Check(Caption(window) == Cp932FromWide(L"ろうそく足"), "over the candle pane the caption follows");
    Check(HasRowLabelled(Cp932FromWide(L"始").c_str()), "the open is listed");
    ShotAfterRedraw(out, "02-window-candles-last.bmp", frame);
}

void CheckDragging(HWND frame, HWND window, const std::string& out)
{
    // Away from the edges first.
    POINT before, moved;
    Drag(frame, window, -300, 120, &before, &moved);
    const POINT after = PositionInFrame(frame, window);
    Note("dragged by %ld,%ld from %ld,%ld to %ld,%ld", moved.x, moved.y, before.x, before.y, after.x, after.y);
    Check(after.x - before.x == moved.x && after.y - before.y == moved.y, "the window follows the dragging pointer");
    Check(g_settings.valueWindowPlacement[0] == after.x && g_settings.valueWindowPlacement[1] == after.y,
          "the settings keep its position");
    Check(g_settings.valueWindowPlacement[2] == 0, "away from the right edge it is not docked");

    // Past the right edge: stopped there and docked.
    POINT travel;
    Drag(frame, window, 900, 0, nullptr, &travel);
    const SIZE client = ClientSize(frame), size = OuterSize(window);
    const POINT docked = PositionInFrame(frame, window);
    Note("after the drag past the edge: x %ld, client width %ld, window width %ld", docked.x, client.cx, size.cx);
    Check(docked.x == client.cx - size.cx, "a drag past the right edge stops the window at the edge");
    Check(g_settings.valueWindowPlacement[2] == 1, "and docks it to that edge");
    ShotAfterRedraw(out, "03-window-docked.bmp", frame);

    // The main window narrower and wider: the window stays on the edge.
    for (int width : {1000, 1200}) {
        SetWindowPos(frame, nullptr, 0, 0, width, 740, SWP_NOMOVE | SWP_NOZORDER);
        RunProgramUntilIdle();
        const SIZE now = ClientSize(frame);
        const POINT place = PositionInFrame(frame, window);
        Note("main window %d wide: client %ld, window at %ld", width, now.cx, place.x);
        Check(place.x == now.cx - OuterSize(window).cx, "after a resize the docked window stays on the right edge");
    }
    ShotAfterRedraw(out, "04-window-docked-after-resize.bmp", frame);
}

// The capture taken by another window ends the drag: the pointer's
// further moves leave the window where it is.
void CheckLostCapture(HWND frame, HWND window)
{
    const POINT start = PressOnWindow(window);
    MovePointerTo(POINT{start.x - 40, start.y + 10});
    Check(IsValueWindowDragging(), "a press on the window starts a drag");
    SetCapture(frame);
    RunProgramUntil([] { return !IsValueWindowDragging(); });
    Check(!IsValueWindowDragging(), "the drag ends when the capture goes elsewhere");
    const POINT stopped = PositionInFrame(frame, window);
    MovePointerTo(POINT{start.x - 200, start.y + 80});
    const POINT later = PositionInFrame(frame, window);
    Check(stopped.x == later.x && stopped.y == later.y, "and the window no longer follows the pointer");
    ReleaseCapture();
    LeftButton(false);
}

// Every row of every pane of the chart fits its box whole in the panel's
// font: label, a gap and the value; at its newest bar, or at every bar it
// can show (the 25 beyond the last included).
bool PanelRowsFit(int slot, bool everyBar)
{
    const ChartView& view = *SlotView(slot);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont);
    const ValueSources sources = FrameValueSources();
    static ValueRows rows;
    const int count = DisplayedBarCount(CurrentSlot(slot), view);
    bool fit = true;
    for (int pane = 0; pane < LayoutPaneCount(CurrentSlot(slot)) && fit; ++pane) {
        const ChartRect box = view.layout.panes[pane].valuePanelBox;
        for (int bar = everyBar ? 0 : count - 1; bar < (everyBar ? count + 25 : count) && fit; ++bar) {
            FillValueRows(sources, slot, pane, bar, false, &rows);
            for (int i = 0; i < rows.count && fit; ++i) {
                const ValueRow& row = rows.rows[i];
                const int width = MeasureWithDc(row.label, static_cast<int>(strlen(row.label)), dc) + 4 +
                                  MeasureWithDc(row.value, static_cast<int>(strlen(row.value)), dc);
                fit = width <= box.right - box.left - 8;
                if (!fit)
                    Note("pane %d, bar %d: '%s' '%s' is %d wide in a box of %d", pane, bar, row.label, row.value, width,
                         box.right - box.left);
            }
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return fit;
}

void CollectLabel(const ScaleMark& mark, void* context)
{
    if (mark.hasLabel) static_cast<std::vector<std::string>*>(context)->push_back(mark.label);
}

// The index's monthly chart (pane 2 its volume, kept in thousands): the
// scale's labels all in one unit, the panel's volume in shares as the
// stock sheet gives it.
void CheckIndexVolumeUnits(int slot)
{
    const ChartSlot& chart = CurrentSlot(slot);
    const ChartView& view = *SlotView(slot);
    std::vector<std::string> labels;
    ComputeVolumeScaleMarks(chart, view, 2, FrameDisplayLayoutSettings().measurer, ScaleMarkSink{CollectLabel, &labels});
    auto unitOf = [](const std::string& label) {
        for (const char* word : {kTextHundredMillions, kTextMillions, kTextThousands})
            if (label.size() > strlen(word) && label.compare(label.size() - strlen(word), strlen(word), word) == 0)
                return std::string(word);
        return std::string();
    };
    std::string units;
    bool oneUnit = labels.size() >= 2;
    for (const std::string& label : labels) {
        units += label + " ";
        if (label != "0" && unitOf(label) != unitOf(labels.back())) oneUnit = false;
    }
    const int stock = FindStockIndex(chart.code);
    Note("the chart's stock %s (market %d); its monthly volume scale: %s", CodeText(chart.code).c_str(),
         stock >= 0 ? g_stockTable->records[stock].info.market : -1, units.c_str());
    Check(oneUnit, "the volume scale writes every label in one unit");
    const int last = DisplayedBarCount(chart, view) - 1;
    static ValueRows rows;
    FillValueRows(FrameValueSources(), slot, 2, last, false, &rows);
    char shares[32];
    FormatThousands64(int64_t{DisplayedSeries(chart, view)->bars[last].volume} * PaneSharesPerVolume(chart, view), shares,
                      sizeof shares);
    Note("the panel's volume: %s (kept as %d, %lld shares each)", rows.count > 0 ? rows.rows[0].value : "",
         DisplayedSeries(chart, view)->bars[last].volume, static_cast<long long>(PaneSharesPerVolume(chart, view)));
    Check(PaneSharesPerVolume(chart, view) >= 1000, "an index's volume counts thousands of shares");
    Check(rows.count > 0 && strcmp(rows.rows[0].value, shares) == 0, "the panel gives the index's volume in shares");
}

void CheckPanel(HWND frame, const std::string& out)
{
    PressKey(VK_SPACE);
    HWND window = ValueWindowHandle();
    Check(g_settings.detailListShown == 1, "SPACE shows the value panel");
    Check(g_settings.valueWindowShown == 0 && (!window || !IsWindowVisible(window)), "and hides the value window");
    const char* shots[] = {"05-panel-one-chart.bmp", "06-panel-two-charts.bmp", "07-panel-three-charts.bmp",
                           "08-panel-fourteen-panes.bmp"};
    for (int pattern = 0; pattern < 4; ++pattern) {
        PressKey(static_cast<WORD>(VK_F1 + pattern));
        Check(g_settings.currentPattern == pattern, "the F-key shows the pattern");
        const ChartView& view = *SlotView(CurrentChartCount() - 1);
        const ChartRect box = view.layout.panes[0].valuePanelBox;
        Note("pattern %d: last chart's first box %d,%d-%d,%d", pattern + 1, box.left, box.top, box.right, box.bottom);
        Check(box.right - box.left >= g_settings.detailListWidth && box.bottom > box.top,
              "each pane has its box in the panel's column, at least as wide as the user made it");
        // Every bar of the monthly charts (a daily one's thousands of bars
        // would take the measuring long under Wine), the newest of the others.
        const bool everyBar = CurrentSlot(CurrentChartCount() - 1).period == kPeriodMonthly;
        Check(PanelRowsFit(CurrentChartCount() - 1, everyBar),
              everyBar ? "every row of every bar fits its box whole" : "every row of the panel fits its box whole");
        if (pattern == 3) CheckIndexVolumeUnits(0);
        ShotAfterRedraw(out, shots[pattern], frame);
    }
    PressKey(VK_SPACE);
    Check(g_settings.detailListShown == 0, "SPACE hides the panel again");
}

SettingsImage SavedSettings(const std::string& data)
{
    SettingsImage image = {};
    const std::vector<uint8_t> bytes = FileBytes(data + "\\vlmra.dat");
    if (bytes.size() < sizeof image) return image;
    memcpy(&image, bytes.data(), sizeof image);
    XorBuffer(&image, sizeof image, kSettingsXorKey);
    return image;
}

}  // namespace

int RunValueWindow(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string data = argv[2], out = argv[3];
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    SetUpValuePatterns(g_stockTable->records[5].info.code);
    g_settings.detailListWidth = kPanelWidth;
    SwitchScreenPattern(0, 1);
    BringToFront(frame);
    Check(g_settings.detailListShown == 1 && g_settings.valueWindowShown == 0, "fresh settings show the panel only");

    CtrlKey(VK_SPACE);
    HWND window = ValueWindowHandle();
    Check(window && IsWindowVisible(window), "Ctrl+SPACE shows the value window");
    Check(g_settings.valueWindowShown == 1 && g_settings.detailListShown == 0, "and switches the panel off");
    if (!window) return Finish();
    CheckWindowBasics(frame, window);
    CheckWindowFollowsHover(frame, window, out);
    CheckDragging(frame, window, out);
    CheckLostCapture(frame, window);
    const POINT left = PositionInFrame(frame, window);
    const LONG leftWidth = OuterSize(window).cx;
    CheckPanel(frame, out);

    // The window back on where it was left: the settings at the exit keep it.
    CtrlKey(VK_SPACE);
    window = ValueWindowHandle();
    Check(window && IsWindowVisible(window), "Ctrl+SPACE brings the window back");
    if (window) {
        const POINT back = PositionInFrame(frame, window);
        const LONG backWidth = OuterSize(window).cx;
        const bool docked = g_settings.valueWindowPlacement[2] != 0;
        Note("left at %ld,%ld (%ld wide), back at %ld,%ld (%ld wide), docked %d", left.x, left.y, leftWidth, back.x,
             back.y, backWidth, docked ? 1 : 0);
        // A docked window keeps its right edge; its width follows the
        // values it lists, which the patterns shown meanwhile changed.
        const bool sameX = docked ? back.x + backWidth == left.x + leftWidth : back.x == left.x;
        Check(sameX && back.y == left.y, "where it was before the panel came");
    }
    const SettingsImage live = g_settings;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    const SettingsImage saved = SavedSettings(data);
    Note("saved: window %d at %d,%d docked %d,%d; panel %d width %d", saved.valueWindowShown,
         saved.valueWindowPlacement[0], saved.valueWindowPlacement[1], saved.valueWindowPlacement[2],
         saved.valueWindowPlacement[3], saved.detailListShown, saved.detailListWidth);
    Check(saved.valueWindowShown == 1 && saved.detailListShown == 0, "vlmra.dat keeps both options");
    Check(memcmp(saved.valueWindowPlacement, live.valueWindowPlacement, sizeof saved.valueWindowPlacement) == 0,
          "vlmra.dat keeps the window's position and docking");
    Check(saved.detailListWidth == kPanelWidth, "vlmra.dat keeps the panel's width");
    return Finish();
}
