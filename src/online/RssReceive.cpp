/*
 * Runs the receiving end of the spreadsheet link through the function pointers that
 * CurrentRssTransport returns. Opening sets g_rssLink.open, closing clears it, and polling does
 * nothing while it is false. A poll runs the request scheduler first and then takes at most one
 * message off the mailslot for ParseRssMessage. The setting rssReceiveOn falls back to 0 when the
 * mailslot can't be created.
 */
#include "online/RssReceive.h"

#include "online/RssLink.h"
#include "online/RssLinkTexts.h"
#include "online/RssMessages.h"
#include "online/RssRequests.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include <cstdio>
#include <cstdlib>

namespace {

void WriteRssDebugText(const char* text)
{
    RssTransport& transport = CurrentRssTransport();
    if (transport.debugText) transport.debugText(text, transport.context);
}

// A result other than 0 from the parser is written out as debug text, with at most the first 512
// bytes of the message. PollRssMailslot has put a terminator at message[done] before the call.
void HandleInboundMessage(const char* message, uint32_t done)
{
    char line[kRssLoggedMessageBytes + 128];
    const int32_t result = ParseRssMessage(message, done);
    if (result == 0) return;
    snprintf(line, sizeof line, "Invalid RSS data received. Code = %d / Length = %u / Data = %.512s\n", result, done,
             message);
    WriteRssDebugText(line);
}

}  // namespace

void OpenRssMailslot()
{
    RssTransport& transport = CurrentRssTransport();
    if (!transport.createInbound || !transport.createInbound(transport.context)) {
        ShowMessageText(nullptr, kTextRssMailslotFailed, kTextRssCaption, kMsgOk | kMsgIconStop);
        g_settings.rssReceiveOn = 0;
        UpdateRssStatus();
        return;
    }
    // The scheduler picks its rotation stocks from the ranking, so the ranking is rebuilt before
    // open lets PollRssMailslot run it.
    RebuildRssRanking();
    ClearTodayQuoteList();
    g_rssLink.open = true;
    g_rssLink.firstSend = true;
    UpdateRssStatus();
}

void CloseRssMailslot()
{
    RssTransport& transport = CurrentRssTransport();
    if (g_rssLink.open && transport.closeInbound) transport.closeInbound(transport.context);
    if (g_rssLink.open) LogRefusedRssTotal();
    g_rssLink.open = false;
    UpdateRssStatus();
    if (g_rssLinkHooks.fillAutoOrderList) g_rssLinkHooks.fillAutoOrderList();
}

void ToggleRssReceive()
{
    // Kept because the chooser may change rssKind; a cancelled choice puts this value back.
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
    // Reads the setting again, since a cancelled choice or a failed OpenRssMailslot has put it
    // back to 0.
    if (g_rssLinkHooks.setAutoOrderReceiveCheck) g_rssLinkHooks.setAutoOrderReceiveCheck(g_settings.rssReceiveOn != 0);
}

void PollRssMailslot()
{
    if (!g_rssLink.open) return;
    if (g_rssLinkHooks.inputPending && g_rssLinkHooks.inputPending()) return;
    RunRssRequestScheduler();
    RssTransport& transport = CurrentRssTransport();
    uint32_t size = 0, messages = 0, error = 0;
    char line[kRssLoggedMessageBytes + 128];
    if (!transport.peekInbound || !transport.peekInbound(&size, &messages, &error, transport.context)) {
        snprintf(line, sizeof line, "GetMailslotInfo failed with error %u", error);
        WriteRssDebugText(line);
        return;
    }
    if (messages > 0 && size <= kRssDrainLimitBytes) {
        // The buffer is one byte larger than the message: an empty message
        // is then read (and taken off the queue) like any other, where a
        // read of 0 bytes fails under Wine and leaves it first in line.
        char* message = static_cast<char*>(calloc(1, size + 1));
        uint32_t done = 0;
        if (!message) {
            WriteRssDebugText("Memory allocation failed");
        } else if (!transport.readInbound(message, size + 1, &done, &error, transport.context)) {
            snprintf(line, sizeof line, "ReadFile failed with error %u", error);
            WriteRssDebugText(line);
        } else if (size > kRssMaxMessageBytes) {
            // Tested after the read, so that an oversized message has left the queue although it
            // is not parsed.
            NoteOversizedRssMessage(size);
        } else {
            // The read may fill size + 1 bytes, and the terminator would then land past the
            // buffer: for size 10 the last index is 10, so done must not be 11.
            if (done > size) done = size;
            message[done] = '\0';
            HandleInboundMessage(message, done);
        }
        free(message);
    }
    UpdateRssStatus();
}
