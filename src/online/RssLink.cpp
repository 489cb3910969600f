#include "online/RssLink.h"

#include "online/AutoOrderWindow.h"
#include "online/CommLog.h"
#include "online/RssLinkTexts.h"
#include "platform/Ui.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstdlib>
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

constexpr size_t kLoggedMessageBytes = 512;

RssTransport s_transport;
bool s_transportSet = false;

RssTransport& Transport()
{
    if (!s_transportSet) {
        s_transport = SystemRssTransport();
        s_transportSet = true;
    }
    return s_transport;
}

void DebugText(const char* text)
{
    RssTransport& transport = Transport();
    if (transport.debugText) transport.debugText(text, transport.context);
}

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
    RssTransport& transport = Transport();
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

}  // namespace

void SetRssTransport(const RssTransport& transport)
{
    s_transport = transport;
    s_transportSet = true;
}

bool IsRssLinkOpen() { return g_rssLink.open; }

void OpenRssMailslot()
{
    RssTransport& transport = Transport();
    if (!transport.createInbound || !transport.createInbound(transport.context)) {
        ShowMessageText(nullptr, kTextRssMailslotFailed, kTextRssCaption, kMsgOk | kMsgIconStop);
        g_settings.rssReceiveOn = 0;
        UpdateRssStatus();
        return;
    }
    RebuildRssRanking();
    ClearTodayQuoteList();
    g_rssLink.open = true;
    g_rssLink.firstSend = true;
    UpdateRssStatus();
}

namespace {

void LogRssLine(const char* extra) { WriteCommLog(kTextRssLogLabel, kRssInboundMailslot, 0, nullptr, 0, 0, extra); }

void LogRefusedTotal()
{
    if (g_rssLink.refusedQuotes == 0 && g_rssLink.oversizedMessages == 0) return;
    char extra[160];
    snprintf(extra, sizeof extra, kTextRssRefusedTotal, g_rssLink.refusedQuotes, g_rssLink.oversizedMessages);
    LogRssLine(extra);
    g_rssLink.refusedQuotes = g_rssLink.oversizedMessages = 0;
}

// A message too large for any row is read whole all the same: left in
// the mailslot it would block every later one.
void DropOversizedMessage(uint32_t size)
{
    if (g_rssLink.oversizedMessages++ > 0) return;
    char extra[96];
    snprintf(extra, sizeof extra, kTextRssOversizedExtra, size);
    LogRssLine(extra);
}

void HandleInboundMessage(const char* message, uint32_t done)
{
    char line[kLoggedMessageBytes + 128];
    const int32_t result = ParseRssMessage(message, done);
    if (result == 0) return;
    snprintf(line, sizeof line, "Invalid RSS data received. Code = %d / Length = %u / Data = %.512s\n", result, done,
             message);
    DebugText(line);
}

}  // namespace

void CloseRssMailslot()
{
    RssTransport& transport = Transport();
    if (g_rssLink.open && transport.closeInbound) transport.closeInbound(transport.context);
    if (g_rssLink.open) LogRefusedTotal();
    g_rssLink.open = false;
    UpdateRssStatus();
    FillAutoOrderList();
}

void ToggleRssReceive()
{
    const uint8_t kind = g_settings.rssKind;
    g_settings.rssReceiveOn = g_settings.rssReceiveOn ? 0 : 1;
    if (g_settings.rssReceiveOn) {
        if (g_rssLinkHooks.chooseRssKind && !g_rssLinkHooks.chooseRssKind()) {
            g_settings.rssKind = kind;
            g_settings.rssReceiveOn = 0;
        } else if (!g_rssLink.open) {
            OpenRssMailslot();
        }
    } else if (g_rssLink.open) {
        CloseRssMailslot();
    }
    UpdateRssStatus();
    SetAutoOrderReceiveCheck(g_settings.rssReceiveOn != 0);
}

bool SendToRss(const char* text)
{
    RssTransport& transport = Transport();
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


void NoteRefusedRssQuote(const char* line, const char* reason)
{
    if (g_rssLink.refusedQuotes++ == 0) {
        char extra[kLoggedMessageBytes + 96];
        snprintf(extra, sizeof extra, kTextRssRefusedExtra, reason, line);
        LogRssLine(extra);
    }
    char status[96];
    snprintf(status, sizeof status, kTextRssRefusedQuotes, g_rssLink.refusedQuotes);
    SetStatusPart(2, status);
}

void PollRssMailslot()
{
    if (!g_rssLink.open) return;
    if (g_rssLinkHooks.inputPending && g_rssLinkHooks.inputPending()) return;
    RunRssRequestScheduler();
    RssTransport& transport = Transport();
    uint32_t size = 0, messages = 0, error = 0;
    char line[kLoggedMessageBytes + 128];
    if (!transport.peekInbound || !transport.peekInbound(&size, &messages, &error, transport.context)) {
        snprintf(line, sizeof line, "GetMailslotInfo failed with error %u", error);
        DebugText(line);
        return;
    }
    if (messages > 0 && size <= kRssDrainLimitBytes) {
        // The buffer is one byte larger than the message: an empty message
        // is then read (and taken off the queue) like any other, where a
        // read of 0 bytes fails under Wine and leaves it first in line.
        char* message = static_cast<char*>(calloc(1, size + 1));
        uint32_t done = 0;
        if (!message) {
            DebugText("Memory allocation failed");
        } else if (!transport.readInbound(message, size + 1, &done, &error, transport.context)) {
            snprintf(line, sizeof line, "ReadFile failed with error %u", error);
            DebugText(line);
        } else if (size > kRssMaxMessageBytes) {
            DropOversizedMessage(size);
        } else {
            if (done > size) done = size;
            message[done] = '\0';
            HandleInboundMessage(message, done);
        }
        free(message);
    }
    UpdateRssStatus();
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
