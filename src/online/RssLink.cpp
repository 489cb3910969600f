// The link's state and what every part of it shares: the transport, the
// send to the workbook, the rotation's ranking, the refused-row counts,
// the quotes merged today and the status bar.
#include "online/RssLink.h"

#include "analysis/OperandValues.h"
#include "online/CommLog.h"
#include "online/RssLinkTexts.h"
#include "platform/Ui.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Closed, never connected, nothing shown in the status bar yet.
RssLinkState MakeClosedLink()
{
    RssLinkState link = {};
    link.notConnected = true;
    link.shownOpen = link.shownNotConnected = link.shownCount = -1;
    return link;
}

}  // namespace

RssLinkState g_rssLink = MakeClosedLink();
RssLinkHooks g_rssLinkHooks;

namespace {

RssTransport s_transport;
bool s_transportSet = false;

void SetStatusPart(int part, const char* text)
{
    if (g_rssLinkHooks.setStatusText) g_rssLinkHooks.setStatusText(part, text);
}

void ForgetShownStatus()
{
    g_rssLink.shownOpen = -1;
    g_rssLink.shownNotConnected = -1;
    g_rssLink.shownCount = -1;
}

// The workbook could not be reached: asked once per loss of the connection
// (and on the first send after opening) whether to open it.
void OfferToOpenWorkbook()
{
    if (ShowMessageText(nullptr, kTextRssWorkbookPrompt, kTextRssCaption, kMsgOkCancel | kMsgIconQuestion) != kAnswerOk)
        return;
    const char* folder = GetDataRoot();
    char path[1024];
    if (!JoinPath(path, sizeof path, folder, kRssWorkbookFile)) return;
    RssTransport& transport = CurrentRssTransport();
    if (transport.openWorkbook && transport.openWorkbook(path, folder, transport.context)) return;
    const int64_t size = GetFileSizeByName(path);
    const char* text = size > 0 ? kTextRssWorkbookNotOpened : kTextRssWorkbookMissing;
    ShowMessageText(nullptr, text, kTextRssCaption, kMsgOk | kMsgIconExclamation);
}

void MarkConnected()
{
    RebuildRssRanking();
    ClearTodayQuoteList();
    g_rssLink.notConnected = false;
    g_rssLink.firstSend = false;
}

bool IsTodayListed(PackedStockCode code)
{
    for (int32_t i = 0; i < g_rssLink.todayCount; ++i)
        if (g_rssLink.today[i] == code) return true;
    return false;
}

void LogRssLine(const char* extra) { WriteCommLog(kTextRssLogLabel, kRssInboundMailslot, 0, nullptr, 0, 0, extra); }

double RankingValue(int32_t index)
{
    const double value = g_stockTable->records[index].operandValues[kOperandToday][kItemTradingValueAverage10];
    return value == value && !IsOperandValueUnavailable(value) ? value : kOperandUnavailable;
}

}  // namespace

RssTransport& CurrentRssTransport()
{
    if (!s_transportSet) {
        s_transport = SystemRssTransport();
        s_transportSet = true;
    }
    return s_transport;
}

void SetRssTransport(const RssTransport& transport)
{
    s_transport = transport;
    s_transportSet = true;
}

bool IsRssLinkOpen() { return g_rssLink.open; }

bool SendToRss(const char* text)
{
    RssTransport& transport = CurrentRssTransport();
    const uint32_t length = static_cast<uint32_t>(strnlen(text, kRssMaxMessageBytes * 4));
    const bool written = transport.writeOutbound && transport.writeOutbound(text, length, transport.context);
    if (!written) {
        if (g_rssLink.firstSend || !g_rssLink.notConnected) OfferToOpenWorkbook();
        g_rssLink.notConnected = true;
    } else if (g_rssLink.notConnected) {
        MarkConnected();
    }
    g_rssLink.firstSend = false;
    return written;
}

void RebuildRssRanking()
{
    RssLinkState& link = g_rssLink;
    for (int16_t& row : link.rowStocks) row = kRssNoStock;
    const int32_t count = g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0;
    for (int32_t i = 0; i < kMaxStocks; ++i) link.ranking[i] = i < count ? i : -1;
    // Values that could not be computed sit below every real value and so
    // rank last; equal values keep the table's (code) order.
    std::stable_sort(link.ranking, link.ranking + count,
                     [](int32_t a, int32_t b) { return RankingValue(a) > RankingValue(b); });
    link.nextRunTick = 0;
    for (int b = 0; b < kRssBands; ++b) {
        link.bandRow[b] = kRssBandRows[b].firstRow;
        link.bandPosition[b] = kRssBandRows[b].firstPosition;
    }
    link.allRow = kRssFirstRotationRow;
    link.allPosition = 0;
    link.groupRows = 0;
    link.notConnected = true;
    link.outstanding = 0;
    link.waitSeen = false;
}

void NoteRefusedRssQuote(const char* line, const char* reason)
{
    if (g_rssLink.refusedQuotes++ == 0) {
        char extra[kRssLoggedMessageBytes + 96];
        snprintf(extra, sizeof extra, kTextRssRefusedExtra, reason, line);
        LogRssLine(extra);
    }
    char status[96];
    snprintf(status, sizeof status, kTextRssRefusedQuotes, g_rssLink.refusedQuotes);
    SetStatusPart(2, status);
}

// A message too large for any row is read whole all the same: left in
// the mailslot it would block every later one.
void NoteOversizedRssMessage(uint32_t size)
{
    if (g_rssLink.oversizedMessages++ > 0) return;
    char extra[96];
    snprintf(extra, sizeof extra, kTextRssOversizedExtra, size);
    LogRssLine(extra);
}

void LogRefusedRssTotal()
{
    if (g_rssLink.refusedQuotes == 0 && g_rssLink.oversizedMessages == 0) return;
    char extra[160];
    snprintf(extra, sizeof extra, kTextRssRefusedTotal, g_rssLink.refusedQuotes, g_rssLink.oversizedMessages);
    LogRssLine(extra);
    g_rssLink.refusedQuotes = g_rssLink.oversizedMessages = 0;
}

bool IsLiveQuoteDate(PackedDate date) { return date == GetTodayPacked() || date == GetLastTradingDay(); }

int32_t ApplyRealtimeBar(PackedStockCode code, const DailyBar& bar, PackedDate date, int32_t time, const char* text)
{
    int32_t result = 0;
    if (IsLiveQuoteDate(date) && g_rssLinkHooks.applyRealtimeQuote)
        result = g_rssLinkHooks.applyRealtimeQuote(code, bar, date, time) ? 0 : 1;
    if (date > g_rssLink.latestDate) {
        g_rssLink.latestDate = date;
        g_rssLink.todayCount = 0;
    }
    if (!IsTodayListed(code) && g_rssLink.todayCount < kRssTodayListLimit) g_rssLink.today[g_rssLink.todayCount++] = code;
    SetStatusPart(2, text);
    return result;
}

void UpdateRssStatus()
{
    RssLinkState& link = g_rssLink;
    if (link.shownOpen == link.open && link.shownNotConnected == link.notConnected && link.shownCount == link.todayCount)
        return;
    link.shownOpen = link.open;
    link.shownNotConnected = link.notConnected;
    link.shownCount = link.todayCount;
    if (!link.open) {
        if (g_rssLinkHooks.realtimeFeedRunning && g_rssLinkHooks.realtimeFeedRunning()) return;
        SetStatusPart(1, kTextRssStopped);
        SetStatusPart(2, "");
    } else if (link.notConnected) {
        SetStatusPart(1, kTextRssSearching);
        SetStatusPart(2, kTextRssOpenWorkbook);
    } else {
        char text[64];
        snprintf(text, sizeof text, kTextRssReceiving, link.todayCount);
        SetStatusPart(1, text);
    }
}

void RefreshRssStatusText() { UpdateRssStatus(); }

void ResetRssDayState()
{
    ClearTodayQuoteList();
    ForgetShownStatus();
}

void ClearTodayQuoteList()
{
    g_rssLink.todayCount = 0;
    g_rssLink.latestDate = 0;
}
