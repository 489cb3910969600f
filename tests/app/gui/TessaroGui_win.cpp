// velmora_gui_driver tessaro <data folder> <output folder>
//   The position-averaging ladders with real clicks and keys on horizontal
//   lines of the candle pane of a demo stock: a right click on a line opens
//   the trend-line pop-up, whose Tessaro sub-menu is walked with the arrow
//   keys. Rung 1 is made in dialog 1524 with typed shares (1250, rounded to
//   the unit on leaving the edit) and an off-tick price; rungs 2 and 3
//   follow and rung 2 is released (3 becomes 2); a short rung is made, a
//   double-click on rung 1 opens its own dialog; the exit and
//   the stop line are set; a real Alt drag of rung 1's right end moves the
//   other buy rung's right end with it and nothing else; with ten rungs the
//   pop-up offers "買い限界" greyed; last the stock's ladder is cleared after
//   the question. tline.dat is read back after every step. Screenshots: the
//   pop-up, the dialog on both sides, the ladder as drawn, after the Alt drag.
#include "GuiSupport_win.h"

#include "app/ChartCommands.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/MouseDrag.h"
#include "app/FrameState.h"
#include "app/FrameMouse_win.h"
#include "app/FrameView.h"
#include "app/Frame_win.h"
#include "chart/PriceScale.h"
#include "chart/TessaroCommands.h"
#include "chart/TessaroLadder.h"
#include "chart/TrendLines.h"
#include "platform/Cp932_win.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLadderItems[] = {ID_LINE_LADDER_BUY,        ID_LINE_LADDER_BUY_EXIT,  ID_LINE_LADDER_BUY_STOP,
                                ID_LINE_LADDER_SHORT,      ID_LINE_LADDER_SHORT_EXIT, ID_LINE_LADDER_SHORT_STOP,
                                ID_LINE_LADDER_CLEAR};
constexpr int kLines = 7;

std::string s_data;
int32_t s_lines[kLines];   // the table indexes of the test's lines

// --- The helper thread's input ---------------------------------------------------------

// Each key waited for until the key state shows it and the focus's thread
// has handled it.
void KeysFromThread(std::initializer_list<WORD> keys)
{
    for (WORD key : keys) HandKey(key);
}

HWND WaitForWindow(const wchar_t* className, const wchar_t* title)
{
    HWND window = nullptr;
    HandWaitUntil([&] { return (window = FindWindowW(className, title)) != nullptr && IsWindowVisible(window); });
    return window && IsWindowVisible(window) ? window : nullptr;
}

std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[200] = {};
    GetDlgItemTextW(dialog, id, text, 200);
    return text;
}

// --- One step: a right click on a line, the pop-up, maybe a dialog or a question ---------

struct Visit {
    std::vector<WORD> menuKeys;             // after the sub-menu was opened (its first item selected)
    std::string menuShot;
    std::wstring dialogTitle;               // empty: no dialog
    std::function<void(HWND)> inDialog;     // in the helper thread; ends the dialog
    bool question = false;                  // answered with Return (Yes)
    // Seen:
    bool menuFound = false;
    std::wstring texts[7];
    UINT states[7] = {};
    bool dialogFound = false;
    std::wstring questionText;
    bool done = false;
};

HMENU LadderSubMenu(HMENU popup)
{
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i)
        if (HMENU sub = GetSubMenu(popup, i)) return sub;
    return nullptr;
}

void Hand(Visit* visit)
{
    HWND menuWindow = WaitForWindow(L"#32768", nullptr);
    if (menuWindow) {
        HandSettled(menuWindow);
        HMENU popup = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
        if (HMENU ladder = LadderSubMenu(popup)) {
            visit->menuFound = true;
            for (int i = 0; i < 7; ++i) {
                wchar_t text[200] = {};
                GetMenuStringW(ladder, static_cast<UINT>(kLadderItems[i]), text, 200, MF_BYCOMMAND);
                visit->texts[i] = text;
                visit->states[i] = GetMenuState(ladder, static_cast<UINT>(kLadderItems[i]), MF_BYCOMMAND);
            }
        }
        // From the bottom: delete, then the Tessaro sub-menu, opened.
        KeysFromThread({VK_UP, VK_UP, VK_RIGHT});
        HandExpect([] { return VisibleMenuCount() >= 2; }, "Right opens the Tessaro sub-menu");
        if (!visit->menuShot.empty()) SaveScreenshot(visit->menuShot);
        for (WORD key : visit->menuKeys) KeysFromThread({key});
    }
    if (!visit->dialogTitle.empty()) {
        HWND dialog = WaitForWindow(L"#32770", visit->dialogTitle.c_str());
        visit->dialogFound = dialog != nullptr;
        if (dialog) {
            HandSettled(dialog);
            visit->inDialog(dialog);
        }
    }
    if (visit->question) {
        HWND box = WaitForWindow(L"#32770", L"確認");
        if (box) {
            HandWaitUntil([&] { return !TextOfMessageBox(box).empty(); });
            visit->questionText = TextOfMessageBox(box);
            KeysFromThread({VK_RETURN});
        }
    }
    visit->done = true;
}

POINT LinePoint(HWND frame, int32_t index)
{
    const TrendLineRecord& line = g_trendLines->records[index];
    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    const int32_t last = LastShownBar(chart, view);
    const int x = (DateToChartX(chart, view, line.date1, last) + DateToChartX(chart, view, line.date2, last)) / 2;
    return ClientPoint(frame, x, ValueToY(chart, view, 0, line.value2));
}

void RunStep(HWND frame, int32_t line, Visit* visit)
{
    std::thread hand(Hand, visit);
    ClickAt(LinePoint(frame, line), true);
    RunProgramBesideHand([&] { return visit->done; });
    hand.join();
}

bool Grey(const Visit& visit, int item) { return (visit.states[item] & MF_GRAYED) != 0; }
bool Ticked(const Visit& visit, int item) { return (visit.states[item] & MF_CHECKED) != 0; }

// --- The file ----------------------------------------------------------------------------

TrendLineRecord StoredLine(int32_t index)
{
    TrendLineRecord record = {};
    const std::vector<uint8_t> bytes = FileBytes(s_data + "\\tline.dat");
    const size_t at = 8 + sizeof(TrendLineRecord) * static_cast<size_t>(index);
    if (bytes.size() >= at + sizeof record) memcpy(&record, bytes.data() + at, sizeof record);
    return record;
}

void NoteStored(const char* step)
{
    std::string roles;
    for (int32_t index : s_lines) {
        const TrendLineRecord line = StoredLine(index);
        char one[64];
        snprintf(one, sizeof one, " [%d: buy %d/%d short %d/%d @%d]", index, line.buyRung, line.buyShares, line.shortRung,
                 line.shortShares, line.value2);
        roles += one;
    }
    Note("tline.dat after %s:%s", step, roles.c_str());
}

// --- Setting up --------------------------------------------------------------------------

// A stock whose last close lies where the tick is larger than one yen, so
// that a typed price can miss the tick; else the first stock with bars.
PackedStockCode PickStock()
{
    PackedStockCode fallback = 0;
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& stock = g_stockTable->records[i];
        if (stock.dailyBarCount < 100 || stock.info.market == 6) continue;
        if (!fallback) fallback = stock.info.code;
        if (stock.lastBar.close > 3500 && stock.lastBar.close < 28000) return stock.info.code;
    }
    return fallback;
}

// Seven horizontal lines spread over the middle of the candle pane.
void PlaceLines()
{
    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    const PaneGeometry& pane = view.layout.panes[0];
    const int32_t last = LastShownBar(chart, view);
    g_trendLines->count = 0;
    for (int i = 0; i < kLines; ++i) {
        TrendLineRecord line = {};
        line.code = chart.code;
        line.date1 = GetBarDate(chart, view, last - 50 + 3 * i);
        line.date2 = GetBarDate(chart, view, last - 20 + 2 * i);
        int32_t y = pane.plotRect.top + (pane.plotRect.bottom - pane.plotRect.top) * (i + 2) / (kLines + 3), value = 0;
        ChartYToValue(chart, FindStockIndex(chart.code), view, 0, &y, &value);
        line.value1 = line.value2 = RoundPriceToTick(FindStockIndex(chart.code), value);
        line.paneKind = kPaneCandles;
        line.penWidth = 2;
        line.notify = 1;
        line.subLineMask = 1;
        line.labelSide = 1;
        s_lines[i] = g_trendLines->count;
        g_trendLines->records[g_trendLines->count++] = line;
    }
    SaveTrendLines();
    RedrawAllCharts();
    RunProgramUntilIdle();
}

// --- The steps ---------------------------------------------------------------------------

struct FirstRungSeen {
    std::wstring sharesAtOpen, shareRange, priceRange, cash, margin, group;
    std::wstring sharesAfterLeave, priceAfterLeave;
};

void MakeFirstRung(HWND frame, const std::string& out)
{
    const int32_t line = s_lines[0];
    const int stock = FindStockIndex(g_trendLines->records[line].code);
    const int32_t typedPrice = g_trendLines->records[line].value2 + 1;
    const int32_t expectedPrice = RoundPriceToTick(stock, typedPrice);
    char typed[24];
    snprintf(typed, sizeof typed, "%d", typedPrice);
    FirstRungSeen seen;
    Visit visit;
    visit.menuKeys = {VK_RETURN};
    visit.menuShot = out + "\\01-ladder-popup.bmp";
    visit.dialogTitle = L"買い-1";
    visit.inDialog = [&seen, &out, typed](HWND dialog) {
        seen.sharesAtOpen = ItemText(dialog, IDC_RUNG_SHARES);
        seen.shareRange = ItemText(dialog, IDC_RUNG_SHARE_RANGE);
        seen.priceRange = ItemText(dialog, IDC_RUNG_PRICE_RANGE);
        seen.group = ItemText(dialog, IDC_RUNG_ORDER_GROUP);
        // Each text typed into its edit (focused, its text selected) and
        // waited for until the edit shows it; the price is left for the
        // shares, the shares by Tab, each waited for until the focus moved.
        HandTypeInto(dialog, IDC_RUNG_PRICE, WideFromCp932(typed).c_str());
        HandTypeInto(dialog, IDC_RUNG_SHARES, L"1250");
        KeysFromThread({VK_TAB});
        HandExpect([&] { return FocusOf(dialog) != GetDlgItem(dialog, IDC_RUNG_SHARES); }, "Tab leaves the shares edit");
        seen.sharesAfterLeave = ItemText(dialog, IDC_RUNG_SHARES);
        seen.priceAfterLeave = ItemText(dialog, IDC_RUNG_PRICE);
        seen.cash = ItemText(dialog, IDC_RUNG_CASH_AMOUNT);
        seen.margin = ItemText(dialog, IDC_RUNG_MARGIN_AMOUNT);
        SaveScreenshot(out + "\\02-rung-dialog-buy.bmp");
        KeysFromThread({VK_RETURN});
    };
    RunStep(frame, line, &visit);
    Check(visit.menuFound, "a right click on the line opened the pop-up with its Tessaro sub-menu");
    Note("sub-menu: '%s' '%s' '%s' | '%s' '%s' '%s' | '%s'", Utf8(visit.texts[0]).c_str(), Utf8(visit.texts[1]).c_str(),
         Utf8(visit.texts[2]).c_str(), Utf8(visit.texts[3]).c_str(), Utf8(visit.texts[4]).c_str(),
         Utf8(visit.texts[5]).c_str(), Utf8(visit.texts[6]).c_str());
    Check(visit.texts[0] == L"買い-1" && !Grey(visit, 0), "the sub-menu offers 買い-1");
    Check(visit.texts[3] == L"空売-1" && Grey(visit, 1) && Grey(visit, 2) && Grey(visit, 6),
          "空売-1 beside it; exit, stop and clear greyed without rungs");
    Check(visit.dialogFound, "買い-1 opened dialog 1524");
    Note("dialog: shares '%s', range '%s', price range '%s', group '%s'", Utf8(seen.sharesAtOpen).c_str(),
         Utf8(seen.shareRange).c_str(), Utf8(seen.priceRange).c_str(), Utf8(seen.group).c_str());
    Note("typed %s and 1250: shares '%s', price '%s' (expected %d), amounts '%s' / '%s'", typed,
         Utf8(seen.sharesAfterLeave).c_str(), Utf8(seen.priceAfterLeave).c_str(), expectedPrice,
         Utf8(seen.cash).c_str(), Utf8(seen.margin).c_str());
    const int32_t expectedShares = RoundTessaroShares(1250, TessaroUnit(g_stockTable->records[stock].info.tradingUnit));
    Check(seen.sharesAfterLeave == std::to_wstring(expectedShares), "leaving the shares edit rounded 1250 to the unit");
    Check(seen.priceAfterLeave == std::to_wstring(expectedPrice), "leaving the price edit put it on the tick");
    Check(seen.priceRange == L" (1～1000000000)", "the price range text");
    Check(seen.cash.find(L"円(現物)") != std::wstring::npos && seen.margin.find(L"円(信用)") != std::wstring::npos,
          "the amounts name cash and margin");
    const TrendLineRecord stored = StoredLine(line);
    Check(stored.buyRung == 1 && stored.buyShares == expectedShares && stored.value1 == expectedPrice &&
              stored.value2 == expectedPrice,
          "tline.dat holds rung 1 with the rounded shares at the price on its tick");
    NoteStored("rung 1");
}

void AcceptDialog(HWND) { KeysFromThread({VK_RETURN}); }

void MakeRung(HWND frame, int32_t line, int number)
{
    Visit visit;
    visit.menuKeys = {VK_RETURN};
    visit.dialogTitle = L"買い-" + std::to_wstring(number);
    visit.inDialog = AcceptDialog;
    RunStep(frame, line, &visit);
    Check(visit.texts[0] == L"買い-" + std::to_wstring(number) + L"（新規）", "the next rung is offered as new");
    Check(visit.dialogFound, "and its dialog opened");
    Check(StoredLine(line).buyRung == number, "tline.dat holds the new rung's number");
}

void ReleaseRungTwo(HWND frame)
{
    Visit visit;
    visit.menuKeys = {VK_RETURN};
    visit.dialogTitle = L"買い-2";
    visit.inDialog = [](HWND dialog) {
        HWND release = GetDlgItem(dialog, IDC_RUNG_RELEASE);
        RECT box;
        GetClientRect(release, &box);
        const LPARAM centre = MAKELPARAM(box.right / 2, box.bottom / 2);
        PostMessageW(release, WM_LBUTTONDOWN, MK_LBUTTON, centre);
        PostMessageW(release, WM_LBUTTONUP, 0, centre);
    };
    RunStep(frame, s_lines[1], &visit);
    Check(visit.texts[0].rfind(L"買い-2 (", 0) == 0 && Ticked(visit, 0), "rung 2's item names it, checked");
    Check(visit.dialogFound, "and opens its dialog");
    Check(StoredLine(s_lines[1]).buyRung == 0 && StoredLine(s_lines[2]).buyRung == 2 &&
              StoredLine(s_lines[0]).buyRung == 1,
          "released rung 2: rung 3 became 2, rung 1 stayed");
    NoteStored("the release");
}

void MakeShortRung(HWND frame, const std::string& out)
{
    std::wstring cash;
    Visit visit;
    visit.menuKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
    visit.dialogTitle = L"空売-1";
    visit.inDialog = [&out, &cash](HWND dialog) {
        cash = ItemText(dialog, IDC_RUNG_CASH_AMOUNT);
        SaveScreenshot(out + "\\03-rung-dialog-short.bmp");
        KeysFromThread({VK_RETURN});
    };
    RunStep(frame, s_lines[3], &visit);
    Check(visit.dialogFound, "空売-1 opened the short side's dialog");
    Check(cash.find(L"円(現物相当額)") != std::wstring::npos, "its cash amount is the equivalent");
    Check(StoredLine(s_lines[3]).shortRung == 1, "tline.dat holds short rung 1");
}

// A double-click on a rung opens its own dialog (mode 2, its shares);
// Escape leaves the record as it was.
void DoubleClickRung(HWND frame)
{
    const int32_t line = s_lines[0];
    const TrendLineRecord before = StoredLine(line);
    std::wstring shares;
    bool found = false, done = false;
    std::thread hand([&] {
        HWND dialog = WaitForWindow(L"#32770", L"買い-1");
        found = dialog != nullptr;
        if (dialog) {
            HandSettled(dialog);
            shares = ItemText(dialog, IDC_RUNG_SHARES);
            KeysFromThread({VK_ESCAPE});
        }
        done = true;
    });
    const POINT screen = LinePoint(frame, line);
    POINT client = screen;
    ScreenToClient(frame, &client);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    PostMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(frame, WM_LBUTTONUP, 0, where);
    PostMessageW(frame, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    PostMessageW(frame, WM_LBUTTONUP, 0, where);
    RunProgramBesideHand([&] { return done; });
    hand.join();
    Check(found, "a double-click on rung 1 opened its dialog");
    Check(shares == std::to_wstring(before.buyShares), "with the rung's own shares");
    const TrendLineRecord after = g_trendLines->records[line];
    Check(after.buyRung == 1 && after.buyShares == before.buyShares && after.value2 == before.value2,
          "Escape changed nothing");
}

void SetRole(HWND frame, int32_t line, int downs, int32_t role, const char* what)
{
    Visit visit;
    for (int i = 0; i < downs; ++i) visit.menuKeys.push_back(VK_DOWN);
    visit.menuKeys.push_back(VK_RETURN);
    RunStep(frame, line, &visit);
    Check(!Grey(visit, downs), "the role's item is offered");
    Check(StoredLine(line).buyRung == role, what);
}

// Alt held on the right end of buy rung 1: the right ends of the other buy
// rung move with it by the same bars, and nothing else moves; every rung
// keeps its number and level, and tline.dat holds the new dates.
void AltDragRungEnd(HWND frame, const std::string& out)
{
    const ChartSlot& chart = CurrentSlot(0);
    const ChartView& view = *SlotView(0);
    const int32_t last = LastShownBar(chart, view);
    std::vector<TrendLineRecord> before;
    for (int32_t index : s_lines) before.push_back(StoredLine(index));
    const TrendLineRecord& pressed = before[0];
    const POINT end = ClientPoint(frame, DateToChartX(chart, view, pressed.date2, last), ValueToY(chart, view, 0, pressed.value2));
    const int shift = 6 * view.layout.barPitch;
    MovePointerTo(POINT{end.x + 3, end.y + 3});
    MovePointerTo(end);
    HoldKey(VK_MENU, true, 0);
    RunProgramUntilIdle();
    LeftButton(true);
    const bool altGroup = CurrentMouseDrag().altGroupMove;
    const int32_t collected = CurrentMouseDrag().movedRungs;
    for (int step = 1; step <= 4; ++step) MovePointerTo(POINT{end.x + shift * step / 4, end.y});
    const int32_t modeBeforeRelease = g_frame.dragMode;
    LeftButton(false);
    HoldKey(VK_MENU, false, 0);
    RunProgramUntilIdle();
    // The release saves the table: wait until the file shows the move.
    RunProgramUntil([&] { return StoredLine(s_lines[0]).date2 != pressed.date2; });
    SaveScreenshot(out + "\\05-alt-dragged-rungs.bmp");
    Note("alt press: group %d, %d rungs collected, mode %d", altGroup, collected, modeBeforeRelease);
    Check(altGroup && collected == 1 && modeBeforeRelease == kDragSecondEnd,
          "Alt on rung 1's right end collected the other buy rung and dragged that end");
    const TrendLineRecord movedOne = StoredLine(s_lines[0]), movedTwo = StoredLine(s_lines[2]);
    const int32_t bars = DateToBarIndex(chart, view, movedOne.date2) - DateToBarIndex(chart, view, pressed.date2);
    Note("rung 1 right end moved %d bars; rung 2 %x -> %x", bars, before[2].date2, movedTwo.date2);
    Check(bars > 0 && DateToBarIndex(chart, view, movedTwo.date2) - DateToBarIndex(chart, view, before[2].date2) == bars &&
              movedTwo.date1 == before[2].date1 && movedOne.date1 == pressed.date1,
          "the other buy rung's right end moved by the same bars, the left ends stayed");
    bool othersStayed = true, laddersKept = true;
    for (size_t i = 0; i < before.size(); ++i) {
        const TrendLineRecord now = StoredLine(s_lines[i]);
        if (i != 0 && i != 2)
            othersStayed = othersStayed && now.date1 == before[i].date1 && now.date2 == before[i].date2;
        laddersKept = laddersKept && now.buyRung == before[i].buyRung && now.shortRung == before[i].shortRung &&
                      now.value1 == before[i].value1 && now.value2 == before[i].value2;
    }
    Check(othersStayed, "the short rung, the exit, the stop and the plain lines did not move");
    Check(laddersKept, "every line kept its role, number and level");
    NoteStored("the Alt drag");
}

void CheckTheLimit(HWND frame, const std::string& out)
{
    // Eight more rungs of the stock, out of the way: ten in all.
    const TrendLineRecord model = g_trendLines->records[s_lines[0]];
    const int32_t before = g_trendLines->count;
    for (int rung = 3; rung <= kMaxLadderRungs; ++rung) {
        TrendLineRecord extra = model;
        extra.buyRung = rung;
        extra.buyShares = 100;
        extra.value1 = extra.value2 = model.value2 / 2;
        g_trendLines->records[g_trendLines->count++] = extra;
    }
    RedrawAllCharts();
    RunProgramUntilIdle();
    Visit visit;
    visit.menuKeys = {VK_ESCAPE, VK_ESCAPE};
    visit.menuShot = out + "\\06-ladder-limit.bmp";
    RunStep(frame, s_lines[6], &visit);
    Note("with ten rungs: '%s'", Utf8(visit.texts[0]).c_str());
    Check(visit.texts[0] == L"買い限界" && Grey(visit, 0), "an 11th rung: 買い限界 greyed");
    g_trendLines->count = before;
    RedrawAllCharts();
    RunProgramUntilIdle();
}

void ClearLadder(HWND frame)
{
    Visit visit;
    visit.menuKeys = {VK_UP, VK_RETURN};
    visit.question = true;
    RunStep(frame, s_lines[0], &visit);
    Check(visit.questionText == L"この銘柄のTessaro情報をすべてクリアしますか？", "clearing asks first");
    bool cleared = true;
    for (int32_t index : s_lines) cleared = cleared && StoredLine(index).buyRung == 0 && StoredLine(index).shortRung == 0;
    Check(cleared, "Yes cleared every role in tline.dat");
    Check(StoredLine(s_lines[0]).buyShares > 0 && StoredLine(s_lines[3]).shortShares > 0, "the shares stay");
    NoteStored("the clear");
}

}  // namespace

int RunTessaro(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_data = argv[2];
    const std::string out = argv[3];
    HWND frame = StartProgramHere(s_data.c_str());
    if (!frame) return Finish();
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    RunProgramUntilIdle();
    const PackedStockCode code = PickStock();
    SetChartStock(0, code);
    g_frame.selectedSlot = 0;
    RunProgramUntilIdle();
    Check(CurrentSlot(0).paneCount > 0 && CurrentSlot(0).paneKinds[0] == kPaneCandles, "chart 0 shows candles on top");
    Note("stock %s", CodeText(code).c_str());
    PlaceLines();
    MakeFirstRung(frame, out);
    MakeRung(frame, s_lines[1], 2);
    MakeRung(frame, s_lines[2], 3);
    ReleaseRungTwo(frame);
    MakeShortRung(frame, out);
    DoubleClickRung(frame);
    SetRole(frame, s_lines[4], 1, kExitRung, "tline.dat holds the buy exit line");
    SetRole(frame, s_lines[5], 2, kStopRung, "tline.dat holds the buy stop line");
    NoteStored("exit and stop");
    RedrawAllCharts();
    RunProgramUntilIdle();
    SaveScreenshot(out + "\\04-ladder-drawn.bmp");
    AltDragRungEnd(frame, out);
    CheckTheLimit(frame, out);
    ClearLadder(frame);
    RunProgramUntilIdle();
    SaveScreenshot(out + "\\07-cleared.bmp");
    return Finish();
}
