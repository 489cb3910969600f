/*
 * Turns trend lines and direct requests into text orders for the spreadsheet workbook, and takes
 * back its replies and order lists. An order is checked, given an id from the clock, formatted and
 * sent over the link; the line is marked sent only when that returned a nonzero id. A reply finds
 * its line again through the stored id. Refusals, failures, sent orders and replies with a usable
 * id go to one log file, which is trimmed after each append and mirrored in memory for the status
 * window. Order lists from the workbook are appended to CSV files under two folders, from which
 * one order's files can be read back joined.
 */
#include "online/RssOrders.h"

#include "analysis/TrendLineTable.h"
#include "chart/PriceScale.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "online/RssLink.h"
#include "online/RssLinkTexts.h"
#include "platform/Platform.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Ids are the remainder by this number, so they stay within a positive int32_t: 2147483646 is the
// largest.
constexpr int64_t kIdModulus = 0x7FFFFFFF;
constexpr int64_t kTenthsFrom1970To2025 = 17356896000;   // 2025-01-01 00:00:00 UTC
constexpr size_t kSummaryBytes = 256;
constexpr size_t kOrderLineBytes = 512;
constexpr size_t kLogLineBytes = 1024;
constexpr size_t kReplyTextBytes = 512;
constexpr size_t kPathBytes = 128;
// Zero-based, so finding this token means cutting kSixthToken + 1 tokens.
constexpr int kSixthToken = 5;

// The last id handed out, 0 before the first one. Later ids are compared with it so that the same
// tenth of a second cannot give one id twice.
int32_t s_lastOrderId = 0;
// The kept part of the log as TrimAutoOrderLog last read it; AutoOrderLogText hands out a pointer
// into it.
std::string s_logText;

// ------------------------------------------------------------ order lines

const char* StockName(PackedStockCode code)
{
    // The name goes to a %s, which must not get a null pointer; an unknown code prints as empty
    // text.
    const char* name = GetStockNameByCode(code);
    return name ? name : "";
}

// The side matters only for margin orders, where "3" is a buy and anything else a sell. The cash
// text is chosen before the side is looked at.
void FormatSummary(int kind, PackedStockCode code, int32_t price, int32_t quantity, const char* side, char* out,
                   size_t size)
{
    const char* format = kind == kOrderKindCash       ? kTextOrderSummaryCash
                         : strcmp(side, "3") == 0     ? kTextOrderSummaryMarginBuy
                                                      : kTextOrderSummaryMarginSell;
    char codeText[5];
    StockCodeToBuffer(code, codeText);
    snprintf(out, size, format, codeText, StockName(code), price, quantity);
}

// Writes the one-line command for the workbook. The margin command has one field more than the
// cash one, marginKind before the quantity, so for a cash order marginKind is ignored. Price and
// quantity arrive as text already formatted by PlaceRssOrder.
void FormatOrderLine(int kind, int32_t id, PackedStockCode code, const char* priceText, const char* quantityText,
                     const char* side, const char* routing, const char* priceKind, const char* account,
                     const char* marginKind, char* out, size_t size)
{
    char codeText[5];
    StockCodeToBuffer(code, codeText);
    if (kind == kOrderKindCash)
        snprintf(out, size, "RssStockOrder_v %d %s %s 0 %s %s %s %s 1 x %s", id, codeText, side, routing, quantityText,
                 priceKind, priceText, account);
    else
        snprintf(out, size, "RssMarginOpenOrder_v %d %s %s 0 %s %s %s %s %s 1 x %s", id, codeText, side, routing,
                 marginKind, quantityText, priceKind, priceText, account);
}

// The status window asked through the link's hooks: nothing happens
// while a hook is not installed.
void AskStatusWindow(void (*hook)())
{
    if (hook) hook();
}

void LogWithSummary(const char* format, const char* summary)
{
    char line[kLogLineBytes];
    snprintf(line, sizeof line, format, summary);
    AppendAutoOrderLog(line);
}

// --------------------------------------------------------------- line side

struct LineOrder {
    // The side code as it goes into the command: "3" for a buy, "1" for a short sale.
    // FormatSummary compares the same text, so both must change together.
    const char* side;
    int32_t quantity;
    bool buy;
};

// A buy rung wins when both rungs are set: buyRung 1 with shortRung 2 gives side "3" and
// buyShares. With neither rung at 1 or above the result is false and the order stays unfilled.
bool ChooseSide(const TrendLineRecord& line, LineOrder* order)
{
    if (line.buyRung >= 1) *order = {"3", line.buyShares, true};
    else if (line.shortRung >= 1) *order = {"1", line.shortShares, false};
    else return false;
    return true;
}

// The marginKind bound also protects the lookup in the four-entry kMarginKinds table. priceKind is
// left out because PlaceLineOrder handles it separately, with a log entry.
bool OptionsInRange(const TrendLineRecord& line)
{
    return line.tradeKind <= 1 && line.routing <= 1 && line.account <= 1 && line.marginKind <= 3;
}

// Price kind 2 moves the line's value by one tick in the direction of the trade: at 1000 with a
// tick of 1 a buy goes out at 1001 and a short sale at 999. Other kinds use the value unchanged. A
// result below 1 is refused later by PlaceRssOrder.
int32_t LinePrice(const TrendLineRecord& line, bool buy)
{
    if (line.priceKind != 2) return line.value1;
    const int index = FindStockIndex(line.code);
    // A stock missing from the table has no record to read, so its market counts as 0.
    const int market = index >= 0 ? g_stockTable->records[index].info.market : 0;
    const int32_t tick = GetTickSize(index, line.value1, market);
    return buy ? line.value1 + tick : line.value1 - tick;
}

// ------------------------------------------------------------------- log

std::string LocalStamp()
{
    const LocalTime now = PlatformGetLocalTime();
    char stamp[32];
    snprintf(stamp, sizeof stamp, "[%04d/%02d/%02d %02d:%02d:%02d] ", now.year, now.month, now.day, now.hour,
             now.minute, now.second);
    return stamp;
}

// The offset of the first byte of the newest whole lines that fit the limit.
size_t KeptLogStart(const char* text, size_t size)
{
    size_t start = 0;
    // Drops whole lines from the front until the rest fits. With a limit of 10 and lines of 6, 5
    // and 4 bytes, 15 in all, removing the first leaves 9 and the start is 6.
    while (size - start > static_cast<size_t>(kAutoOrderLogLimit)) {
        const char* end = static_cast<const char*>(memchr(text + start, '\n', size - start));
        // The remaining text is one unfinished line longer than the limit, so nothing of it is
        // kept.
        if (!end) return size;
        start = static_cast<size_t>(end - text) + 1;
    }
    return start;
}

// ----------------------------------------------------------- order files

bool IsDeviceName(const char* name, size_t length)
{
    // These names, and COM or LPT with one digit, stand for devices on Windows and not for files.
    // The comparison ignores case by raising a to z first.
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    char upper[8] = {};
    // The longest names compared have four characters. Leaving here keeps the copy inside upper,
    // whose remaining zero bytes end the text for strcmp.
    if (length > 4) return false;
    for (size_t i = 0; i < length; ++i) upper[i] = static_cast<char>(name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i]);
    for (const char* device : kDevices)
        if (strcmp(upper, device) == 0) return true;
    return length == 4 && (memcmp(upper, "COM", 3) == 0 || memcmp(upper, "LPT", 3) == 0) && upper[3] >= '0' &&
           upper[3] <= '9';
}

// The tokens of an order list line: cut at every double quote and comma,
// empty ones skipped. Each token is copied, bounded, into tokens[i].
int CutTokens(const char* text, size_t length, std::string* tokens, int wanted)
{
    // The text "RssOrderIDList","57" in its quotes gives two tokens, RssOrderIDList and 57.
    // Because empty ones are skipped, a blank field moves the later tokens one place forward.
    int count = 0;
    size_t i = 0;
    while (i < length && count < wanted) {
        while (i < length && (text[i] == '"' || text[i] == ',')) ++i;
        const size_t start = i;
        while (i < length && text[i] != '"' && text[i] != ',' && text[i] != '\0') ++i;
        if (i > start) tokens[count++].assign(text + start, i - start);
        // A NUL ends the text even when length reaches further. Without this break the outer loop
        // would stay on that byte, since neither inner loop passes it.
        if (i < length && text[i] == '\0') break;
    }
    return count;
}

// The text ends at the first NUL or, without one, at length; the message itself need not be
// terminated.
size_t TextLength(const char* message, uint32_t length)
{
    const void* nul = memchr(message, '\0', length);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - message) : length;
}

// The order list file named by the first line of the ID file whose sixth
// token is not "-" and is a plain name; empty when none. A line ends at
// CR, LF or both, and is read up to 1,024 bytes.
std::string NamedOrderList(const char* text, size_t size)
{
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        std::string tokens[kSixthToken + 1];
        // CutTokens stops at the wanted count, so equality means the line has at least six tokens.
        // The empty piece between CR and LF gives none and is passed over.
        if (CutTokens(text + start, std::min(end - start, kOrderListMessageBytes), tokens, kSixthToken + 1) ==
            kSixthToken + 1) {
            const std::string& name = tokens[kSixthToken];
            if (name != "-" && IsPlainOrderFileName(name.data(), name.size())) return name;
        }
        start = end + 1;
    }
    return {};
}

// The name is checked again here because AppendRssOrderList passes a token straight from a
// message. A path that does not fit also returns false, so a shortened path never gets used as a
// file name.
bool OrderFilePath(const char* folder, const std::string& name, char* out, size_t size)
{
    if (!IsPlainOrderFileName(name.data(), name.size())) return false;
    const int written = snprintf(out, size, "%s\\%s.csv", folder, name.c_str());
    return written > 0 && static_cast<size_t>(written) < size;
}

}  // namespace

// ------------------------------------------------------------------ orders

int32_t PlaceLineOrder(int32_t lineIndex)
{
    // Returns the order id, or 0 when nothing was sent. The table's count is clamped before the
    // index is compared with it, so a wrong count cannot lead past the records.
    TrendLineTable* table = g_trendLines;
    if (!table || lineIndex < 0 || lineIndex >= std::clamp(table->count, 0, kMaxTrendLines)) return 0;
    TrendLineRecord& line = table->records[lineIndex];
    // Only a waiting rung is ordered: one that was sent (or refused) never
    // reaches the broker a second time.
    if (line.orderState != kOrderWaiting) return 0;
    LineOrder order;
    if (!ChooseSide(line, &order) || !OptionsInRange(line)) return 0;
    const int kind = line.tradeKind == 1 ? kOrderKindMargin : kOrderKindCash;
    // An unknown price kind is refused with a log entry, unlike the silent returns above. The rung
    // stays waiting.
    if (line.priceKind > 2) {
        char summary[kSummaryBytes];
        FormatSummary(kind, line.code, line.value1, order.quantity, order.side, summary, sizeof summary);
        LogWithSummary(kTextOrderRefused, summary);
        return 0;
    }
    const char* routing = line.routing == 1 ? "0" : "1";
    // Kinds 1 and 2 send the same code; they differ only in the price that LinePrice computes.
    const char* priceKind = line.priceKind == 0 ? "0" : "1";
    const char* account = line.account == 0 ? "0" : "1";
    static const char* const kMarginKinds[4] = {"1", "2", "3", "4"};
    const int32_t price = LinePrice(line, order.buy);
    AskStatusWindow(g_rssLinkHooks.showAutoOrderWindow);
    const int32_t id = PlaceRssOrder(kind, line.code, price, order.quantity, order.side, routing, priceKind, account,
                                     kMarginKinds[line.marginKind]);
    // Every refusal or failed write comes back as 0. Leaving before the state changes keeps the
    // line waiting, so a later call can try again.
    if (id == 0) return 0;
    line.orderState = kOrderSent;
    line.locked = 1;
    // HandleRssOrderReply compares this id with the one in a reply to find the line to mark as
    // locked.
    line.orderId = id;
    SetTrendLineAlertKind(lineIndex, 0);
    AskStatusWindow(g_rssLinkHooks.fillAutoOrderList);
    return id;
}

// Checks run from the cheapest to the final write, and each failure logs the same summary under
// its own text and returns 0. The id is drawn only after the checks, so a refused order uses up no
// number, while a failed write does.
int32_t PlaceRssOrder(int kind, PackedStockCode code, int32_t price, int32_t quantity, const char* side,
                      const char* routing, const char* priceKind, const char* account, const char* marginKind)
{
    char summary[kSummaryBytes];
    FormatSummary(kind, code, price, quantity, side, summary, sizeof summary);
    if (quantity < 1 || price < 1 || (kind != kOrderKindCash && kind != kOrderKindMargin)) {
        LogWithSummary(kTextOrderRefused, summary);
        return 0;
    }
    if (!IsRssLinkOpen()) {
        LogWithSummary(kTextOrderLinkClosed, summary);
        return 0;
    }
    char priceText[16], quantityText[16];
    snprintf(priceText, sizeof priceText, "%d", price);
    snprintf(quantityText, sizeof quantityText, "%d", quantity);
    const int32_t id = NextRssOrderId();
    char line[kOrderLineBytes];
    FormatOrderLine(kind, id, code, priceText, quantityText, side, routing, priceKind, account, marginKind, line,
                    sizeof line);
    // A write that failed is no order: the caller keeps the rung waiting.
    if (!SendToRss(line)) {
        LogWithSummary(kTextOrderWriteFailed, summary);
        return 0;
    }
    char logLine[kLogLineBytes];
    snprintf(logLine, sizeof logLine, kTextOrderSent, summary, id);
    AppendAutoOrderLog(logLine);
    return id;
}

// Reduces the time to 0 through 2147483646, also for a negative time: -1 becomes 2147483646. If
// that is not above the last id, the last id plus one is taken: after 5000, a clock value of 4998
// gives 5001. Ids therefore rise even when the clock steps back or its remainder starts over.
int32_t NextRssOrderIdAt(int64_t tenths)
{
    int32_t id = static_cast<int32_t>(((tenths % kIdModulus) + kIdModulus) % kIdModulus);
    if (id <= s_lastOrderId) {
        id = static_cast<int32_t>((static_cast<int64_t>(s_lastOrderId) + 1) % kIdModulus);
        // 0 means "no order" to the callers of PlaceRssOrder, so the step after 2147483646 lands
        // on 1. A first call at time 0 also gives 1.
        if (id == 0) id = 1;
    }
    s_lastOrderId = id;
    return id;
}

int32_t NextRssOrderId()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Whole tenths of a second: 1,250 ms count as 12. Counting from 2025 keeps the number small
    // enough that the remainder does not start over for about 2,485 days.
    const int64_t tenths = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 100;
    return NextRssOrderIdAt(tenths - kTenthsFrom1970To2025);
}

// After this the next id comes from the clock alone, without regard to ids already given out.
void ResetRssOrderIds() { s_lastOrderId = 0; }

// -------------------------------------------------------------------- log

void AppendAutoOrderLog(const char* text)
{
    const std::string line = LocalStamp() + text + "\r\n";
    MakeDataRootCurrent();
    PlatformAppendFile(kAutoOrderLogFile, line.data(), static_cast<uint32_t>(line.size()));
    TrimAutoOrderLog();
    AskStatusWindow(g_rssLinkHooks.showAutoOrderWindow);
    AskStatusWindow(g_rssLinkHooks.refreshAutoOrderLog);
}

// Does two jobs: shortens the file when it is over the limit, and reloads s_logText from it. When
// the file cannot be loaded the text in memory is emptied too.
void TrimAutoOrderLog()
{
    MakeDataRootCurrent();
    int64_t size = 0;
    char* text = LoadWholeFile(kAutoOrderLogFile, &size, true);
    if (!text) {
        s_logText.clear();
        return;
    }
    const size_t start = KeptLogStart(text, static_cast<size_t>(size));
    // The whole file is replaced in one step: a failed write keeps it.
    if (start > 0) WriteWholeFile(kAutoOrderLogFile, text + start, size - static_cast<int64_t>(start));
    // The memory copy is cut at the same offset whether or not the write succeeded.
    s_logText.assign(text + start, static_cast<size_t>(size) - start);
    FreeWholeFile(text);
}

// The pointer is valid until the next append or trim changes the text, so a caller that keeps it
// longer needs its own copy.
const char* AutoOrderLogText() { return s_logText.c_str(); }

// Returns the log after its first line in a buffer from malloc, which the caller must free; null
// when the file cannot be loaded or memory runs out. A file holding "a" and "b" on two lines gives
// just the second, and one without a line end gives an empty text.
char* LoadAutoOrderLogForWindow()
{
    MakeDataRootCurrent();
    int64_t size = 0;
    char* text = LoadWholeFile(kAutoOrderLogFile, &size, true);
    if (!text) return nullptr;
    const char* end = static_cast<const char*>(memchr(text, '\n', static_cast<size_t>(size)));
    const size_t start = end ? static_cast<size_t>(end - text) + 1 : static_cast<size_t>(size);
    char* out = static_cast<char*>(malloc(static_cast<size_t>(size) - start + 1));
    if (out) {
        memcpy(out, text + start, static_cast<size_t>(size) - start);
        out[static_cast<size_t>(size) - start] = '\0';
    }
    FreeWholeFile(text);
    return out;
}

// ---------------------------------------------------------- replies, lists

void HandleRssOrderReply(const char* message, uint32_t length)
{
    const size_t textLength = TextLength(message, length);
    std::string fields[3];
    int count = 0;
    size_t start = 0;
    // The loop runs one step past the last character, where the end of the text closes the last
    // field as a comma would.
    for (size_t i = 0; i <= textLength && count < 3; ++i) {
        if (i == textLength || message[i] == ',') {
            // The third field keeps its commas: it is the workbook's text.
            const size_t end = count == 2 ? textLength : i;
            fields[count++].assign(message + start, std::min(end - start, kReplyTextBytes));
            if (count == 3) break;
            start = i + 1;
        }
    }
    if (count < 2) return;
    const int32_t id = atoi(fields[1].c_str());
    if (id < 1) return;
    char line[kLogLineBytes];
    if (count == 2) {
        snprintf(line, sizeof line, kTextReplyPlaced, id);
    } else {
        // Line ends are stripped before the comparison with kTextReplyLocked, which must match
        // exactly, and so that the log entry stays on one line.
        std::string& text = fields[2];
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        snprintf(line, sizeof line, kTextReplyOther, id, text.c_str());
        TrendLineTable* table = g_trendLines;
        // Only this reply changes a line's state; other texts are just logged.
        if (text == kTextReplyLocked && table) {
            for (int32_t i = 0; i < std::clamp(table->count, 0, kMaxTrendLines); ++i)
                if (table->records[i].orderId == id) table->records[i].orderState = kOrderLocked;
            AskStatusWindow(g_rssLinkHooks.fillAutoOrderList);
        }
    }
    AppendAutoOrderLog(line);
}

// The name becomes part of a path, so separators, a colon, control characters and two dots in a
// row are refused, as are device names. A single dot passes: "a.b" is plain, "a..b" is not.
bool IsPlainOrderFileName(const char* name, size_t length)
{
    if (length == 0 || length > kOrderFileNameBytes) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
        if (c == '.' && i + 1 < length && name[i + 1] == '.') return false;
    }
    return !IsDeviceName(name, length);
}

// The first token picks the folder and the second names the file; the whole text, quotes included,
// is appended as one line. The folder comes from the constants and not from the message, so a
// message cannot name another one.
void AppendRssOrderList(const char* message, uint32_t length)
{
    const size_t textLength = TextLength(message, length);
    std::string tokens[2];
    const int count = CutTokens(message, std::min(textLength, kOrderListMessageBytes), tokens, 2);
    const char* folder = nullptr;
    if (count >= 1 && tokens[0] == kOrderIdListFolder) folder = kOrderIdListFolder;
    else if (count >= 1 && tokens[0] == kOrderListFolder) folder = kOrderListFolder;
    if (!folder) {
        fputs("The string does not start with the expected prefix.\n", stderr);
        return;
    }
    char path[kPathBytes];
    if (count < 2 || !OrderFilePath(folder, tokens[1], path, sizeof path)) {
        fputs("The order list names no plain file; the line is dropped.\n", stderr);
        return;
    }
    MakeDataRootCurrent();
    if (!PlatformFolderExists(folder)) PlatformCreateFolder(folder);
    std::string line(message, textLength);
    line += '\n';
    // An order's list is a few lines; a workbook that repeats itself must
    // not fill the disk.
    int64_t size = 0;
    // The new line is counted in, so a file may reach the limit exactly but not pass it.
    if (QueryFileSize(path, &size) == 0 && size + static_cast<int64_t>(line.size()) > kOrderListFileLimitBytes) {
        fputs("The order list file is full; the line is dropped.\n", stderr);
        return;
    }
    if (PlatformAppendFile(path, line.data(), static_cast<uint32_t>(line.size())) != 0) {
        fputs("Failed to open file\n", stderr);
        return;
    }
    fprintf(stderr, "Data appended to file at %s\n", path);
}

// Follows an order from its ID file, named after the id, to the list file that the ID file names.
// Returns both texts with CR LF between them in a malloc buffer that the caller frees, or null
// when the ID file's size cannot be read or memory runs out. Without a list the ID text and its CR
// LF are returned alone.
char* ReadRssOrderFiles(int32_t orderId, bool remove)
{
    MakeDataRootCurrent();
    char idPath[kPathBytes];
    snprintf(idPath, sizeof idPath, "%s\\%d.csv", kOrderIdListFolder, orderId);
    int64_t idSize = 0;
    if (QueryFileSize(idPath, &idSize) != 0) {
        fputs("Failed to open order file\n", stderr);
        return nullptr;
    }
    int64_t loadedIdSize = 0;
    char* idText = LoadWholeFile(idPath, &loadedIdSize, true);
    const std::string listName = idText ? NamedOrderList(idText, static_cast<size_t>(loadedIdSize)) : std::string();
    char listPath[kPathBytes] = "";
    int64_t listSize = 0;
    char* listText = nullptr;
    if (!listName.empty() && OrderFilePath(kOrderListFolder, listName, listPath, sizeof listPath))
        listText = LoadWholeFile(listPath, &listSize, true);
    const size_t a = idText ? static_cast<size_t>(loadedIdSize) : 0;
    const size_t b = listText ? static_cast<size_t>(listSize) : 0;
    // Three bytes beyond the two texts: CR, LF and the closing NUL.
    char* out = static_cast<char*>(malloc(a + b + 3));
    if (out) {
        size_t at = 0;
        // A list is loaded only through a name read from the ID text, so a nonzero total means
        // idText is not null.
        if (a + b > 0) {
            memcpy(out, idText, a);
            at = a;
            memcpy(out + at, "\r\n", 2);
            at += 2;
            if (b) memcpy(out + at, listText, b);
            at += b;
        }
        out[at] = '\0';
    }
    if (idText) FreeWholeFile(idText);
    if (listText) FreeWholeFile(listText);
    if (remove) {
        PlatformDeleteFile(idPath);
        // The path is still empty when the ID file named no list, and then there is no second file
        // to delete.
        if (listPath[0]) PlatformDeleteFile(listPath);
    }
    return out;
}

// ------------------------------------------------------------ list items

const char* OrderStateText(uint8_t state)
{
    switch (state) {
    case kOrderWaiting: return kTextOrderStateWaiting;
    case kOrderSent: return kTextOrderStateSent;
    case kOrderUnsent: return kTextOrderStateUnsent;
    case kOrderError: return kTextOrderStateError;
    case kOrderLocked: return kTextOrderStateLocked;
    default: return kTextOrderStateUnknown;
    }
}

// Returns false, leaving out untouched, for an index outside the table and for a line without an
// order state. The price shown is the line's own value, so for price kind 2 it differs by a tick
// from the price that was sent.
bool FormatAutoOrderItem(int32_t lineIndex, char* out, size_t size)
{
    TrendLineTable* table = g_trendLines;
    if (!table || lineIndex < 0 || lineIndex >= std::clamp(table->count, 0, kMaxTrendLines)) return false;
    const TrendLineRecord& line = table->records[lineIndex];
    if (line.orderState == kOrderNone) return false;
    const bool buy = line.buyRung >= 1;
    const char* kind = line.tradeKind == 0 ? kTextOrderKindCash : buy ? kTextOrderKindMarginBuy : kTextOrderKindMarginSell;
    char code[5];
    StockCodeToBuffer(line.code, code);
    snprintf(out, size, kTextOrderListItem, OrderStateText(line.orderState), code, StockName(line.code), line.value1,
             buy ? line.buyShares : line.shortShares, kind);
    return true;
}
