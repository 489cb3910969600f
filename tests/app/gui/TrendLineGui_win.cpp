// The notice of a reached watch line, driven as the user meets it: a
// notify lower watch line on a stock that a price import's new close
// crosses opens "お知らせ - 1" over the main window; a second hit of the
// same line brings that notice to the front (above a later notice) and
// opens no other; its "show in the upper chart" button, clicked, shows the
// line's stock there; "閉じる" closes it.
//   velmora_gui_driver trendline <data folder> <output folder>
#include "GuiSupport_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/MessageLoop_win.h"
#include "app/PatternCommands.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLineNotices.h"
#include "chart/TrendLines.h"
#include "platform/Cp932_win.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/StockTable.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kShowUpperChart = 1178;

// A notify lower watch line on the stock around its last date, level at value.
int32_t PlaceWatchLine(const StockRecord& stock, int32_t value)
{
    TrendLineRecord& line = g_trendLines->records[g_trendLines->count];
    memset(&line, 0, sizeof line);
    line.code = stock.info.code;
    line.date1 = AddBusinessDays(stock.lastBar.date, -20);
    line.date2 = AddBusinessDays(stock.lastBar.date, 20);
    line.value1 = line.value2 = value;
    line.alertKind = kAlertLower;
    line.notify = 1;
    line.penWidth = 2;
    return g_trendLines->count++;
}

// What the import and its recalculation leave behind: the stock's newest
// close and its bar counts; then the check that the import run ends with.
void ImportClose(StockRecord& stock, double close)
{
    stock.operandValues[0][0] = close;
    stock.monthlyBarCount = std::max(stock.monthlyBarCount, 36);
    CheckAllTrendLineAlerts();
    RunProgramUntilIdle();
}

std::wstring TitleOf(HWND window)
{
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    return title;
}

// Whether a lies above b among the top-level windows.
bool IsAbove(HWND a, HWND b)
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (window == a) return true;
        if (window == b) return false;
    }
    return false;
}

POINT ButtonCentre(HWND dialog, int id)
{
    RECT rect = {};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace

int RunTrendLine(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    StockRecord& watched = g_stockTable->records[5];
    StockRecord& other = g_stockTable->records[7];
    SetUpPatterns(g_stockTable->records[2].info.code);
    SwitchScreenPattern(1, 1);
    BringToFront(frame);
    Check(g_noticeList.count == 0, "no notice is open at the start");

    const double close = watched.lastBar.close > 0 ? watched.lastBar.close : 1000;
    const int32_t level = static_cast<int32_t>(close) - 100;
    const int32_t first = PlaceWatchLine(watched, level);
    ImportClose(watched, level + 50);
    Check(g_noticeList.count == 0, "a close above the lower line opens nothing");

    ImportClose(watched, level - 10);
    Check(g_noticeList.count == 1, "the import that crosses the line opens a notice");
    HWND notice = g_noticeList.count ? static_cast<HWND>(g_noticeList.notices[0].window) : nullptr;
    const std::wstring title = notice ? TitleOf(notice) : std::wstring();
    Note("notice-title %s", Utf8(title).c_str());
    Check(notice && title == L"お知らせ - 1" && IsWindowVisible(notice), "it is titled お知らせ - 1 and shown");
    wchar_t stockText[128] = {};
    if (notice) GetDlgItemTextW(notice, 1140, stockText, 128);
    Note("notice-stock %s", Utf8(stockText).c_str());
    Check(wcsncmp(stockText, WideFromCp932(StockCodeToText(watched.info.code)).c_str(), 4) == 0, "it names the stock");
    RECT placed = {};
    if (notice) GetWindowRect(notice, &placed);
    Note("notice at %ld,%ld-%ld,%ld", placed.left, placed.top, placed.right, placed.bottom);
    Check(notice && IsAbove(notice, frame), "it opens above the main window");
    ShotAfterRedraw(out, "01-notice.bmp", nullptr);

    // A notice of another line opens above it; then the first line, un-hit
    // and hit again, brings its own notice to the front.
    StockRecord& secondStock = other;
    const int32_t secondLevel = static_cast<int32_t>(secondStock.operandValues[0][0]) + 1000000;
    PlaceWatchLine(secondStock, secondLevel);
    ImportClose(other, secondStock.operandValues[0][0]);
    Check(g_noticeList.count == 2, "a second line's notice opens");
    HWND secondNotice = g_noticeList.count == 2 ? static_cast<HWND>(g_noticeList.notices[1].window) : nullptr;
    SetWindowPos(secondNotice, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RunProgramUntilIdle();
    Check(IsAbove(secondNotice, notice), "the later notice lies above the first");
    ImportClose(watched, level + 50);
    ImportClose(watched, level - 20);
    Check(g_noticeList.count == 2, "a second hit opens no other notice");
    Check(IsAbove(notice, secondNotice), "the second hit brought the first notice to the front");
    Check(FindNoticeOfLine(g_trendLines, first) == notice, "the notice still belongs to its line");
    ShotAfterRedraw(out, "02-second-hit.bmp", nullptr);

    // The upper chart shows another stock; the notice's slot button shows the line's.
    SetChartStock(0, other.info.code);
    RunProgramUntilIdle();
    Check(CurrentSlot(0).code == other.info.code, "the upper chart shows another stock");
    ClickAt(ButtonCentre(notice, kShowUpperChart));
    Note("upper-chart %s", CodeText(CurrentSlot(0).code).c_str());
    Check(CurrentSlot(0).code == watched.info.code, "the notice's button shows the line's stock in the upper chart");
    Check(IsDlgButtonChecked(notice, kShowUpperChart) == BST_CHECKED, "and its button stands checked");
    ShotAfterRedraw(out, "03-stock-shown.bmp", nullptr);

    ClickAt(ButtonCentre(notice, IDOK));
    RunProgramUntil([&] { return !IsWindow(notice); });
    Check(!IsWindow(notice) && g_noticeList.count == 1, "閉じる closes the notice and it leaves the list");
    DestroyWindow(secondNotice);
    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    return Finish();
}
