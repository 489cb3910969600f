// The spreadsheet link: real-time quotes and automatic orders exchanged
// with a broker's spreadsheet add-in through two mailslots. The program
// writes commands to the workbook's mailslot and reads the workbook's
// messages from its own, one per idle pass, on the user-interface thread.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

constexpr char kRssOutboundMailslot[] = "\\\\.\\mailslot\\ZO2002_TO_RSS";
constexpr char kRssInboundMailslot[] = "\\\\.\\mailslot\\RSS_TO_ZO2002";
constexpr char kRssWorkbookFile[] = "ZO2002RSS.xls";
constexpr uint32_t kRssMaxMessageBytes = 8192;

constexpr int kRssRows = 300;                 // workbook rows 1..300
constexpr int kRssFirstRotationRow = 7;
constexpr int kRssLastDaytimeRow = 250;       // rows 251.. belong to the group
constexpr int kRssFirstGroupRow = 251;
constexpr int kRssMaxGroupRows = 50;
constexpr int kRssBands = 3;
constexpr int kRssTodayListLimit = 4999;      // codes kept in today's list
constexpr int16_t kRssNoStock = -1;           // 0xFFFF in the row table

// True while the link is open (its inbound mailslot exists). A quote merged
// while it is open does not replace a stored bar of the same day that has
// more volume.
bool IsRssLinkOpen();

struct RssLinkState {
    bool open;
    bool notConnected;            // until a write to the workbook succeeds
    bool firstSend;               // from opening until the next write attempt
    int32_t outstanding;          // row commands the workbook has not done yet
    bool waitSeen;                // a "WAIT" came since the last reset
    uint32_t nextRunTick;         // 0 right after a reset
    int16_t rowStocks[kRssRows];  // stock index shown in rows 1..300
    int32_t ranking[kMaxStocks];  // stock indices by average trading value, -1 past the end
    int32_t bandRow[kRssBands];
    int32_t bandPosition[kRssBands];
    int32_t allRow;
    int32_t allPosition;
    int32_t groupRows;
    PackedStockCode today[kMaxStocks];   // stocks quoted today
    int32_t todayCount;
    PackedDate latestDate;
    // Rows refused by the price check and messages too large for a row,
    // since the link was opened: each kind logged at its first and in a
    // total when the link closes.
    int32_t refusedQuotes;
    int32_t oversizedMessages;
    // What the status bar shows, written only on change (-1: never written).
    int32_t shownOpen;
    int32_t shownNotConnected;
    int32_t shownCount;
};
extern RssLinkState g_rssLink;

// How the link reaches the mailslots; the Windows body uses the system's,
// the native body none (tests install their own).
struct RssTransport {
    bool (*createInbound)(void* context);        // maximum message 8192 bytes, read time-out 0
    void (*closeInbound)(void* context);
    // The size of the next message and the number waiting; false (and the
    // system's error) when the mailslot cannot be asked.
    bool (*peekInbound)(uint32_t* nextSize, uint32_t* messages, uint32_t* error, void* context);
    bool (*readInbound)(char* buffer, uint32_t size, uint32_t* done, uint32_t* error, void* context);
    // Opens the workbook's mailslot, writes the bytes (none for an empty
    // text), closes it; false when it could not be opened or written.
    bool (*writeOutbound)(const char* data, uint32_t length, void* context);
    // Opens the workbook in its program; false when that failed.
    bool (*openWorkbook)(const char* path, const char* folder, void* context);
    void (*debugText)(const char* text, void* context);
    void* context;
};
RssTransport SystemRssTransport();
void SetRssTransport(const RssTransport& transport);

// What the link needs of the program above it, installed at start-up.
struct RssLinkHooks {
    // Merges a live quote into the stock's today bar: true when the stock changed.
    bool (*applyRealtimeQuote)(PackedStockCode code, const DailyBar& bar, PackedDate date, int32_t time);
    // Writes a part (1 status, 2 last quote line) of the main status bar.
    void (*setStatusText)(int part, const char* text);
    // True while the stock search box is shown or a group combo is dropped down.
    bool (*inputPending)();
    // True while the broker's real-time feed runs (it owns the status text then).
    bool (*realtimeFeedRunning)();
    // The kind dialog (template 232) on the settings' kind; false for Cancel.
    bool (*chooseRssKind)();
    // The status window of the automatic orders was made or destroyed (the
    // message loop hands it its dialog messages); null when destroyed.
    void (*autoOrderWindowChanged)(void* window);
    // Shows a line's stock in the top chart and opens its rung dialog
    // (a double-click in the status window).
    void (*openLineOfOrder)(int32_t lineIndex);
    // True while the simulator shows its parameter settings.
    bool (*simulatorSettingsShown)();
    // Shows the status window of the automatic orders (made when the orders
    // are switched on and time-back mode is off), installed at start-up.
    void (*showAutoOrderWindow)();
    // What the status window does for the link and the orders while it is
    // open, installed by the window when it is made and removed when it is
    // destroyed: its list refilled, its log box shown again, its receive
    // check box set.
    void (*fillAutoOrderList)();
    void (*refreshAutoOrderLog)();
    void (*setAutoOrderReceiveCheck)(bool on);
};
extern RssLinkHooks g_rssLinkHooks;

// The system's transport unless a test installed its own.
RssTransport& CurrentRssTransport();
// One message to the workbook (code page 932, no terminating NUL).
bool SendToRss(const char* text);

// The rotation's bands of workbook rows and the ranking position each
// starts from.
struct RssBand {
    int32_t firstRow, lastRow, firstPosition;
};
constexpr RssBand kRssBandRows[kRssBands] = {{7, 56, 0}, {57, 106, 150}, {107, 250, 450}};

// The stock indices in the order of the rotation, with every row and
// rotation cursor reset and the link marked not connected.
void RebuildRssRanking();

// Received bytes longer than this are cut where a line of them is logged.
constexpr size_t kRssLoggedMessageBytes = 512;
// Counts and logs a refused quote (the received line, the reason).
void NoteRefusedRssQuote(const char* line, const char* reason);
// Counts a message too large for any row, logged at the first.
void NoteOversizedRssMessage(uint32_t size);
// Logs the counts of refused quotes and oversized messages, if any, and
// starts them again (the link closes).
void LogRefusedRssTotal();

// Today or the last trading day: the only days a live quote may change.
bool IsLiveQuoteDate(PackedDate date);
// A bar of today (or the last trading day) merged into the stock; 1 when
// the merge left the stock as it was, else 0. text is the received line.
int32_t ApplyRealtimeBar(PackedStockCode code, const DailyBar& bar, PackedDate date, int32_t time, const char* text);

void UpdateRssStatus();
void RefreshRssStatusText();
// Once before the message loop: no quote day, nothing shown yet.
void ResetRssDayState();
void ClearTodayQuoteList();
