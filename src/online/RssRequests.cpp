// The row commands and their scheduler: which stock each workbook row
// shows, by time of day, under the workbook's flow control.
#include "online/RssRequests.h"

#include "analysis/Groups.h"
#include "online/RssLink.h"
#include "online/RssLinkTexts.h"
#include "platform/Platform.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Packs a time as TimeOfDay does, with the seconds in the low byte, so that times compare as plain
// integers: 8:49 is 8 * 65536 + 49 * 256 = 536832.
constexpr int32_t kTime(int hour, int minute) { return hour << 16 | minute << 8; }
constexpr int32_t kRotationStart = kTime(8, 49);
constexpr int32_t kLunchStart = kTime(11, 30);
constexpr int32_t kLunchEnd = kTime(12, 29);
constexpr int32_t kAfterClose = kTime(15, 30);

// The rotation and group rows stop above this count: 90 outstanding requests still let them run,
// 91 do not.
constexpr int32_t kMaxOutstanding = 90;
constexpr uint32_t kProbeIntervalMs = 1000;
constexpr uint32_t kPauseAfterResetMs = 15000;
constexpr uint32_t kRunIntervalMs = 10;
constexpr uint16_t kTopChartGroup = 65535;
constexpr int kIndexMarket = 6;
constexpr int kRowCommandBytes = 2048;

// Last ranking positions of the first two bands; a later band runs to the last stock.
constexpr int32_t kBandLastPositions[2] = {149, 449};

int32_t StockCount() { return g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0; }

// Gives -1 for an empty or unknown code, which a row request turns into a "clr" command.
int32_t IndexOfCode(PackedStockCode code)
{
    const int index = code ? FindStockIndex(code) : -1;
    return index >= 0 && index < kMaxStocks ? index : -1;
}

const ScreenPattern& ShownPattern()
{
    const int pattern = std::clamp(g_settings.currentPattern, 0, kScreenPatterns - 1);
    return g_settings.screenPatterns[pattern];
}

int32_t TimeOfDay()
{
    const LocalTime now = PlatformGetLocalTime();
    return now.hour << 16 | now.minute << 8 | now.second;
}

// A request that succeeded shows its stock in the row from now on.
void Request(int32_t stockIndex, int32_t row, int32_t flag)
{
    // A failed request leaves rowStocks as it was, so RequestWhenChanged sees the difference again
    // and retries in the next run.
    if (RequestRssRow(stockIndex, row, flag)) g_rssLink.rowStocks[row - 1] = static_cast<int16_t>(stockIndex);
}

// Sends nothing while the row already holds this stock. This also covers -1: once the clearing has
// been sent, it is not repeated.
void RequestWhenChanged(int32_t stockIndex, int32_t row, int32_t flag)
{
    if (g_rssLink.rowStocks[row - 1] != stockIndex) Request(stockIndex, row, flag);
}

int32_t RankedStock(int32_t position)
{
    return position >= 0 && position < kMaxStocks ? g_rssLink.ranking[position] : -1;
}

void RequestRankedRow(int32_t position, int32_t row)
{
    const int32_t stockIndex = RankedStock(position);
    // A position without a stock is skipped here, not passed on as -1, so the row is left alone
    // instead of being cleared.
    if (stockIndex >= 0) Request(stockIndex, row, 1);
}

// Rows 1 and 2 take the stocks 1001 and 1002, rows 4 to 6 the first three charts of the shown
// pattern. A chart that repeats an earlier chart's code sends nothing for its own row, because
// that stock already has one.
void RequestFixedRows()
{
    const ScreenPattern& pattern = ShownPattern();
    const int charts = std::clamp(pattern.chartCount, 1, kMaxChartsPerPattern);
    const PackedStockCode first = pattern.slots[0].code;
    RequestWhenChanged(IndexOfCode(PackCode('1', '0', '0', '1')), 1, 0);
    RequestWhenChanged(IndexOfCode(PackCode('1', '0', '0', '2')), 2, 0);
    RequestWhenChanged(IndexOfCode(first), 4, 0);
    const PackedStockCode second = pattern.slots[1].code;
    if (charts >= 2 && second != first) RequestWhenChanged(IndexOfCode(second), 5, 0);
    const PackedStockCode third = pattern.slots[2].code;
    if (charts >= 3 && third != first && third != second) RequestWhenChanged(IndexOfCode(third), 6, 0);
}

// Fills one row per call. Row and ranking position advance and wrap separately, so a stock can
// come back in another row on the next round. Both move on even when the request fails; that stock
// waits for the next round.
void RequestAllStockRow(int32_t lastRow)
{
    RssLinkState& link = g_rssLink;
    // The caller's lastRow differs between lunch and after the close, so a row left over from the
    // larger range is brought back to the first one.
    if (link.allRow < kRssFirstRotationRow || link.allRow > lastRow) link.allRow = kRssFirstRotationRow;
    RequestRankedRow(link.allPosition, link.allRow);
    if (++link.allRow > lastRow) link.allRow = kRssFirstRotationRow;
    if (++link.allPosition >= StockCount()) link.allPosition = 0;
}

// Sends at most one request per band and call, each band with its own row and position. In the
// first band position 149 is followed by 150, which exceeds the limit and becomes firstPosition
// again.
void RequestBandRows()
{
    RssLinkState& link = g_rssLink;
    for (int b = 0; b < kRssBands; ++b) {
        const RssBand& band = kRssBandRows[b];
        // The maximum keeps the range from ending before it starts when there are few stocks. With
        // 4000 stocks the last position is 3999.
        const int32_t lastPosition = b < 2 ? kBandLastPositions[b] : std::max(band.firstPosition, StockCount() - 1);
        RequestRankedRow(link.bandPosition[b], link.bandRow[b]);
        if (++link.bandRow[b] > band.lastRow) link.bandRow[b] = band.firstRow;
        if (++link.bandPosition[b] > lastPosition) link.bandPosition[b] = band.firstPosition;
    }
    // The next walk over all stocks, at lunch or after the close, starts again from the top of the
    // ranking.
    link.allRow = kRssFirstRotationRow;
    link.allPosition = 0;
}

// The group whose members get rows 251..: none for a choice of 0; the top
// chart's for 65535 and for any number no group has (a damaged settings
// file), as the real-time feed reads it; -1 when that chart shows no group.
int32_t WatchedGroup()
{
    const uint16_t choice = g_settings.rssGroupChoice;
    if (choice == 0) return -1;
    if (choice < kGroupCount && choice != kTopChartGroup) return choice;
    const int32_t group = ShownPattern().slots[0].group;
    return group >= 0 && group < kGroupCount ? group : -1;
}

void RequestGroupRows()
{
    const int32_t g = WatchedGroup();
    // Cleared before the early returns, so that it stays 0 when no group is watched or the group
    // is empty.
    g_rssLink.groupRows = 0;
    if (g < 0 || !g_groupTable) return;
    const StockGroup& group = g_groupTable->groups[g];
    const int32_t count = std::min({GroupMemberCount(group), static_cast<int>(g_settings.rssMaxGroupStocks),
                                    kRssMaxGroupRows});
    if (count < 1) return;
    g_rssLink.groupRows = count;
    for (int32_t i = 0; i < count; ++i) RequestWhenChanged(IndexOfCode(group.members[i]), kRssFirstGroupRow + i, 0);
}

// The signed difference stays right when the 32-bit tick counter wraps: now 5 and next 0xFFFFFFFB
// differ by 10, so the tick is reached. A next of 0 is due at once.
bool IsTickReached(uint32_t now, uint32_t next)
{
    return next == 0 || static_cast<int32_t>(now - next) >= 0;
}

// A sum that wraps to exactly 0 becomes 1, because 0 means "due at once" to IsTickReached and
// selects the long pause in the scheduler.
uint32_t TickAfter(uint32_t now, uint32_t delay)
{
    const uint32_t tick = now + delay;
    return tick == 0 ? 1 : tick;
}

// Adds the commands for columns 3 to 9, as worksheet functions for kind 1 and as "=RSS|" links
// otherwise. snprintf returns the length it would have needed, so a cut-off text leaves length at
// size or above; the loop then ends and the caller recognises the overflow.
void AppendColumns(char* out, size_t size, size_t* length, int32_t row, const char* ticker, int32_t kind, bool index)
{
    // The last item depends on the form: links use the index time item for stocks too, functions
    // only for indexes.
    const char* items[7] = {kTextRssItemPrice, kTextRssItemOpen,   kTextRssItemHigh,     kTextRssItemLow,
                            kTextRssItemVolume, kTextRssItemDate, index || kind == 0 ? kTextRssItemIndexTime
                                                                                      : kTextRssItemStockTime};
    const char* function = index ? "RssIndexMarket" : "RssMarket";
    for (int column = 0; column < 7 && *length < size; ++column) {
        const int written = kind == 1 ? snprintf(out + *length, size - *length, " set %d %d =%s(\"%s\",\"%s\")", row,
                                                 column + 3, function, ticker, items[column])
                                      : snprintf(out + *length, size - *length, " set %d %d =RSS|'%s'!%s", row,
                                                 column + 3, ticker, items[column]);
        *length += written > 0 ? static_cast<size_t>(written) : 0;
    }
}

}  // namespace

bool MakeRssTicker(int32_t stockIndex, char* out, size_t size)
{
    // Eight bytes hold the longest ticker, a four-character code with ".OS" or ".OJ" and the
    // terminator.
    if (!g_stockTable || stockIndex < 0 || stockIndex >= StockCount() || size < 8) return false;
    const StockInfoRecord& info = g_stockTable->records[stockIndex].info;
    char code[5];
    StockCodeToBuffer(info.code, code);
    switch (info.market) {
    case 1: case 2: case 3: case 4: case 7: case 8: case 9: snprintf(out, size, "%s.T", code); return true;
    case 10: snprintf(out, size, "%s.Q", code); return true;
    case 11: snprintf(out, size, "%s.OS", code); return true;
    case 12: snprintf(out, size, "%s.OJ", code); return true;
    case kIndexMarket:
        if (info.code == PackCode('1', '0', '0', '1')) return snprintf(out, size, "N225"), true;
        if (info.code == PackCode('1', '0', '0', '2')) return snprintf(out, size, "TOPX"), true;
        if (info.code == PackCode('1', '0', '5', '0')) return snprintf(out, size, "NOTC"), true;
        return false;
    default: return false;
    }
}

// Puts the flag in column 1, the code in column 2 and the quote items after them. Stock 1001 in
// row 1 with flag 0 begins "set 1 1 =0 set 1 2 ="1001"" and goes on with the ticker N225. A
// command that doesn't fit gives 0, so that RequestRssRow never sends part of one.
size_t BuildRssRowCommand(int32_t stockIndex, int32_t row, int32_t flag, int32_t kind, char* out, size_t size)
{
    if (size == 0 || row < 1 || row > kRssRows) return 0;
    out[0] = '\0';
    if (stockIndex < 0) {
        const int written = snprintf(out, size, "clr %d", row);
        return written > 0 && static_cast<size_t>(written) < size ? static_cast<size_t>(written) : 0;
    }
    char ticker[16];
    if (!MakeRssTicker(stockIndex, ticker, sizeof ticker)) return 0;
    char code[5];
    StockCodeToBuffer(g_stockTable->records[stockIndex].info.code, code);
    int written = snprintf(out, size, "set %d 1 =%d set %d 2 =\"%s\"", row, flag, row, code);
    if (written <= 0 || static_cast<size_t>(written) >= size) return 0;
    size_t length = static_cast<size_t>(written);
    const bool index = g_stockTable->records[stockIndex].info.market == kIndexMarket;
    AppendColumns(out, size, &length, row, ticker, kind == 1 ? 1 : 0, index);
    if (length >= size) {
        out[0] = '\0';
        return 0;
    }
    return length;
}

bool RequestRssRow(int32_t stockIndex, int32_t row, int32_t flag)
{
    char command[kRowCommandBytes];
    if (BuildRssRowCommand(stockIndex, row, flag, g_settings.rssKind, command, sizeof command) == 0) return false;
    if (!SendToRss(command)) return false;
    // Counted only after a successful send; the scheduler compares this number with
    // kMaxOutstanding.
    ++g_rssLink.outstanding;
    return true;
}

void RunRssRequestScheduler()
{
    RssLinkState& link = g_rssLink;
    const uint32_t now = PlatformTickCount();
    if (!IsTickReached(now, link.nextRunTick)) return;
    if (link.notConnected) {
        // While there is no connection this message is the only one sent, at most once per
        // kProbeIntervalMs. The flag is tested again afterwards, so a probe that restored the link
        // lets the same run continue.
        SendToRss("CLEAR_ALL");
        if (link.notConnected) {
            link.nextRunTick = TickAfter(now, kProbeIntervalMs);
            return;
        }
    }
    const int32_t time = TimeOfDay();
    // Comes before the flow control test, so a change of chart reaches the workbook even while the
    // rotation is held back.
    RequestFixedRows();
    if (link.outstanding > kMaxOutstanding || !link.waitSeen) {
        // nextRunTick is not moved here, so the next call tries again without waiting; a value of
        // 0 also survives, and the long pause is still to come.
        SendToRss("");
        return;
    }
    // Before 8:49 only the fixed rows are served. The later limits are exclusive: at 11:30:00 the
    // bands still run, from 11:30:01 to 12:28:59 all stocks rotate, and from 15:30:01 they rotate
    // over the rows up to kRssRows, without group requests.
    if (time >= kRotationStart) {
        if (time > kLunchStart && time < kLunchEnd) {
            RequestAllStockRow(kRssLastDaytimeRow);
            RequestGroupRows();
        } else if (time > kAfterClose) {
            RequestAllStockRow(kRssRows);
        } else {
            RequestBandRows();
            RequestGroupRows();
        }
    }
    // A nextRunTick of 0 marks the first full run after a reset, which is followed by 15 seconds
    // of rest; later runs are 10 ms apart.
    link.nextRunTick = TickAfter(now, link.nextRunTick == 0 ? kPauseAfterResetMs : kRunIntervalMs);
}
