// Time-back mode driven with real keys: Ctrl+B, PgUp five times and a page
// step on the bar's scroll bar; the label and the charts' last bars follow
// the chosen day. Quitting while on and starting again shows the same day;
// Ctrl+B then leaves, and no price file, stock.dat or grp.dat has changed.
#include "GuiSupport_win.h"

#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/MessageLoop_win.h"
#include "app/PatternCommands.h"
#include "app/TimeBackBar_win.h"
#include "app/TimeBackMode.h"
#include "chart/PriceScale.h"
#include "chart/TimeBack.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <windows.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kBarId = 450;
constexpr int kLabelId = 100;
constexpr int kScrollId = 200;
constexpr int kButtonId = 300;
constexpr int kSteps = 5;
// Even, so that the alternating steps back and forward pair up and the measuring ends on the day
// it began with.
constexpr int kMeasuredSteps = 20;

using Files = std::map<std::string, std::vector<uint8_t>>;

// Ctrl+B, waited for until the mode switched and what that queued is handled.
void SwitchModeWithCtrlB()
{
    // The state is read before the chord because the wait is for a change, not for a given state;
    // the same helper thus serves for entering and for leaving. The wait's result is dropped, so
    // callers check the mode themselves.
    const bool was = IsTimeBackModeOn();
    SendChord(VK_CONTROL, 'B');
    RunProgramUntil([&] { return IsTimeBackModeOn() != was; });
    RunProgramUntilIdle();
}

// Looked up anew at each call, since the frame and its bar are other windows after the restart;
// null while the frame has no such child.
HWND Bar(HWND frame) { return GetDlgItem(frame, kBarId); }

std::string LabelText(HWND frame)
{
    wchar_t text[64] = {};
    GetWindowTextW(GetDlgItem(Bar(frame), kLabelId), text, 64);
    return Utf8(text);
}

// The label the day should have, in UTF-8.
std::string ExpectedLabel(PackedDate day)
{
    char text[64];
    // Month and day are not padded: 5 March 2024 gives "2024年 3月 5日".
    snprintf(text, sizeof text, "%d年 %d月 %d日", DateYear(day), DateMonth(day), DateDay(day));
    return text;
}

PackedDate LastChartDate(int slot)
{
    const PriceSeries* shown = DisplayedSeries(CurrentSlot(slot), *SlotView(slot));
    // A chart without a series or without bars yields 0, which matches no real day, so an empty
    // chart fails the comparison in EveryChartEndsOn.
    return shown && shown->count > 0 ? shown->bars[shown->count - 1].date : 0;
}

bool EveryChartEndsOn(PackedDate day)
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot)
        if (LastChartDate(slot) != day) return false;
    return true;
}

Files ProtectedFiles(const std::string& data)
{
    Files files;
    CollectFiles(data + "\\DAY", "DAY\\", &files);
    for (const char* name : {"stock.dat", "grp.dat"}) files[name] = FileBytes(data + "\\" + name);
    return files;
}

int ChangedFiles(const Files& before, const Files& after)
{
    // A file that is gone or differs counts one each; a larger number of files afterwards adds a
    // single one, however many are new. The result is therefore a measure of change rather than an
    // exact count, but 0 does mean the same names with the same bytes.
    int changed = 0;
    for (const auto& [name, bytes] : before) {
        auto found = after.find(name);
        if (found == after.end() || found->second != bytes) {
            Note("changed %s", name.c_str());
            ++changed;
        }
    }
    return changed + static_cast<int>(after.size() > before.size());
}

void Quit(HWND frame)
{
    // Sent, not posted: the close is handled before the loop is entered, which then has only to
    // run out. Callers compare files after this returns, so the exit sequence has to be done by
    // then.
    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
}

// A click on the scroll bar's trough left of its thumb: one page back.
void ClickPageBack(HWND frame)
{
    HWND scroll = GetDlgItem(Bar(frame), kScrollId);
    RECT area = {};
    GetClientRect(scroll, &area);
    // One arrow button's width plus 6 pixels lands just inside the trough; with an arrow 17 wide
    // that is x = 23. The thumb must stand further right, so the chosen day may not be too close
    // to the oldest.
    POINT point = {GetSystemMetrics(SM_CXHSCROLL) + 6, (area.bottom - area.top) / 2};
    ClientToScreen(scroll, &point);
    ClickAt(point);
}

// The bar pressed on its face and dragged by (dx, dy) pixels.
void DragBarBy(HWND bar, int dx, int dy)
{
    RECT client = {};
    GetClientRect(bar, &client);
    const int x = 4, y = client.bottom - 4;
    // Posted straight to the bar, so the real pointer stays put and no child control can take the
    // press.
    PostMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    RunProgramUntilIdle();
    for (int step = 1; step <= 4; ++step) {
        // Multiplied before dividing, so the last step reaches the full distance: 1500 across
        // gives 375, 750, 1125 and 1500.
        PostMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx * step / 4, y + dy * step / 4));
        RunProgramUntilIdle();
    }
    PostMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
    RunProgramUntilIdle();
}

// The bar's place in the frame's client area.
POINT BarPlace(HWND frame)
{
    // Window rectangles are in screen coordinates; converted, the corner can be compared with
    // ClientWidth and the saved bar position.
    RECT area = {};
    GetWindowRect(Bar(frame), &area);
    POINT corner = {area.left, area.top};
    ScreenToClient(frame, &corner);
    return corner;
}

int ClientWidth(HWND frame)
{
    RECT client = {};
    GetClientRect(frame, &client);
    return client.right;
}

}  // namespace

int RunTimeBack(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string data = argv[2], out = argv[3];
    HWND frame = StartProgramPlaced(data.c_str());
    if (!frame) return Finish();
    SetUpPatterns(g_stockTable->records[5].info.code);
    SwitchScreenPattern(2, 1);
    BringToFront(frame);
    const Files dayFilesBefore = ProtectedFiles(data);

    SwitchModeWithCtrlB();
    Check(IsTimeBackModeOn(), "Ctrl+B entered time-back mode");
    Check(Bar(frame) && IsWindowVisible(Bar(frame)), "the bar is shown");
    const int count = ReferenceBarCount();
    Check(g_settings.timeBackPosition == count - 1, "the last trading day is chosen");
    // The baseline for the later comparisons is taken only now, because entering may itself save
    // files; what that changed is noted, not judged.
    const Files entered = ProtectedFiles(data);
    Note("files changed by the forced saves at entering: %d", ChangedFiles(dayFilesBefore, entered));

    BringToFront(frame);
    SetFocus(frame);
    // Keys go to the window with the focus, so the PgUp presses wait until the frame has it.
    RunProgramUntil([&] { return GetFocus() == frame; });
    for (int i = 0; i < kSteps; ++i) PressKey(VK_PRIOR);
    PackedDate day = GetTimeBackDate();
    Note("after PgUp x%d: position %d of %d, label %s", kSteps, g_settings.timeBackPosition, count, LabelText(frame).c_str());
    Check(g_settings.timeBackPosition == count - 1 - kSteps, "PgUp stepped back one trading day each");
    Check(LabelText(frame) == ExpectedLabel(day), "the label names the chosen day");
    Check(EveryChartEndsOn(day), "every chart's last bar is the chosen day");
    Check(IsWindowEnabled(GetDlgItem(Bar(frame), kButtonId)) != 0, "the recalculation button is enabled on a past day");

    ClickPageBack(frame);
    day = GetTimeBackDate();
    Note("after a page step: position %d, label %s", g_settings.timeBackPosition, LabelText(frame).c_str());
    // With 1000 reference bars the position goes from 999 to 994 by the keys and to 974 by this
    // click.
    Check(g_settings.timeBackPosition == count - 1 - kSteps - 20, "a click on the trough steps 20 days back");
    Check(LabelText(frame) == ExpectedLabel(day), "the label follows the page step");
    Check(EveryChartEndsOn(day), "the charts follow the page step");
    ShotAfterRedraw(out, "01-time-back-day.bmp", frame);

    // Dragged past the right edge it stays inside, docked right, and keeps
    // to that edge when the frame grows.
    DragBarBy(Bar(frame), 1500, 40);
    POINT place = BarPlace(frame);
    Note("bar after the drag at %ld,%ld (client width %d)", place.x, place.y, ClientWidth(frame));
    // Docked, the bar's left edge lies 204 pixels before the client's right edge: at a width of
    // 1244 it is at 1040.
    Check(place.x == ClientWidth(frame) - 204 && g_settings.timeBackDockRight, "the dragged bar stops at the right edge, docked");
    SetWindowPos(frame, HWND_TOP, 10, 10, 1260, 780, SWP_SHOWWINDOW);
    RunProgramUntilIdle();
    place = BarPlace(frame);
    Note("bar after the resize at %ld,%ld (client width %d)", place.x, place.y, ClientWidth(frame));
    Check(place.x == ClientWidth(frame) - 204, "after the frame grew it is at the right edge again");
    ShotAfterRedraw(out, "02-bar-docked-right.bmp", frame);
    // Taken after the resize, since docking moved the bar with the edge; the restart is compared
    // with these values.
    const int32_t barX = g_settings.timeBackBarX, barY = g_settings.timeBackBarY;

    // One step of the three charts, measured (not asserted).
    const auto start = std::chrono::steady_clock::now();
    // The step functions are called directly, so the time holds no key input or waiting for
    // messages.
    for (int i = 0; i < kMeasuredSteps; ++i) (i % 2 ? StepTimeBackForward : StepTimeBackBackward)();
    Note("step-ms %.1f (three charts, mean of %d)", SecondsSince(start) * 1000.0 / kMeasuredSteps, kMeasuredSteps);
    const int chosen = g_settings.timeBackPosition;
    day = GetTimeBackDate();

    Quit(frame);
    Check(ChangedFiles(entered, ProtectedFiles(data)) == 0, "quitting in the mode left the price files, stock.dat and grp.dat");
    // Only the size is compared, not the contents.
    Check(FileBytes(data + "\\stocktb.dat").size() == sizeof(StockTable), "the table of the day went to stocktb.dat");

    frame = StartProgramHere(data.c_str());
    if (!frame) return Finish();
    // The same frame size as before the exit, without which a bar docked right would stand at
    // another x.
    SetWindowPos(frame, HWND_TOP, 10, 10, 1260, 780, SWP_SHOWWINDOW);
    BringToFront(frame);
    Note("after the restart: position %d, label %s", g_settings.timeBackPosition, LabelText(frame).c_str());
    // No key has been sent since this start, so the mode must have come on by itself.
    Check(IsTimeBackModeOn() && Bar(frame) && IsWindowVisible(Bar(frame)), "the restart is in time-back mode with its bar");
    Check(g_settings.timeBackPosition == chosen && LabelText(frame) == ExpectedLabel(day), "the same day is shown");
    Check(EveryChartEndsOn(day), "the charts end on that day again");
    Check(g_settings.timeBackBarX == barX && g_settings.timeBackBarY == barY && BarPlace(frame).x == barX,
          "the bar is where it was left");
    ShotAfterRedraw(out, "03-after-restart.bmp", frame);

    SwitchModeWithCtrlB();
    Check(!IsTimeBackModeOn(), "Ctrl+B left time-back mode");
    // A destroyed bar passes as well as a hidden one.
    Check(!Bar(frame) || !IsWindowVisible(Bar(frame)), "the bar is hidden");
    Check(ChangedFiles(entered, ProtectedFiles(data)) == 0, "every DAY file, stock.dat and grp.dat is as before");
    // The chosen day lies 25 trading days back, so the first chart's last bar must now be later.
    Check(LastChartDate(0) > day, "the charts show the newest bars again");
    ShotAfterRedraw(out, "04-left.bmp", frame);
    Quit(frame);
    return Finish();
}
