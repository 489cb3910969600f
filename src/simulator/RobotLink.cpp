/*
 * Exports today's scenario marks as the scrambled text files the trading robot reads.
 * WriteRobotLinkFile refuses while results are stale, has BuildRobotLinkText compose the whole
 * text in memory, and touches the disk only if it fitted. The builder picks the own or plug-in
 * scenario set, copies the stocks' marks once, and writes a block for each usable scenario flagged
 * for the robot. Text goes out through WriteScrambledText, where the running length is also the
 * scrambling position, so pieces must be appended in file order. The lists of a block share one
 * scratch buffer, so each must be written before the next is gathered.
 */
#include "simulator/RobotLink.h"

#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "chart/TimeBack.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "simulator/BacktestPrep.h"
#include "simulator/RobotLinkTexts.h"
#include "simulator/Scenarios.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kRobotLinkMark = 1;         // RobotFlags bit 0: written for the robot
constexpr uint32_t kRobotDescending = 2;       // RobotFlags bit 1: priority descending
// Limits one formatted piece, not a whole line of the file; vsnprintf cuts off anything beyond it.
constexpr int kRobotLineBytes = 256;

// One set of scenarios as the export reads it: the own table with the
// group table, or the plug-in file with its signal entries.
struct RobotScenarioSet {
    // Also selects which codes and dates of a stock record are read, since records keep separate
    // ones for own and plug-in scenarios.
    bool own;
    const Scenario* scenarios;
    int count;
    SignalSourceQuery query;
    // Handed to query as its table: the group table for the own set, the SignalSettings for the
    // plug-in set. SignalName casts it back on that basis.
    const void* source;
};

RobotScenarioSet SetOf(bool own)
{
    if (own) return {true, g_scenarioTable.scenarios, kScenarioSlots, QueryGroupSignal, g_groupTable};
    const SignalSettings* plugin = GetLoadedSignalSettings();
    // Without a loaded plug-in the set has no scenarios, so its file consists of just the begin
    // and end lines with a blank line between.
    if (!plugin) return {false, nullptr, 0, QuerySignalFileEntry, nullptr};
    // The count comes from the loaded settings, so it is limited to the slots the table really
    // has.
    const int count = std::clamp<int>(plugin->scenarioCount, 0, kScenarioSlots);
    return {false, plugin->scenarioTable.scenarios, count, QuerySignalFileEntry, plugin};
}

// The own table is revalidated after every change; the plug-in file's
// stored flags are never relied on, so its scenarios are checked here.
bool IsUsable(const RobotScenarioSet& set, int s)
{
    if (s < 0 || s >= set.count) return false;
    if (set.own) return set.scenarios[s].valid != 0;
    // CheckScenario takes a writable scenario, so it gets a copy and the loaded plug-in settings
    // stay as they are.
    Scenario copy = set.scenarios[s];
    return CheckScenario(&copy, set.query, set.source) == nullptr;
}

// A group or signal entry that is not in its table has no name.
const char* SignalName(const RobotScenarioSet& set, int g)
{
    if (set.own) return g_groupTable && IsGroupIndex(g) ? g_groupTable->groups[g].name : "";
    const SignalSettings* plugin = static_cast<const SignalSettings*>(set.source);
    if (!plugin || g < 0 || g >= std::min<int>(plugin->entryCount, kMaxSignalEntries)) return "";
    return plugin->entries[g].name;
}

// A group the query does not find counts as kSignalNone and so matches no exit list.
int SignalKindOf(const RobotScenarioSet& set, int g)
{
    SignalSourceInfo info{};
    return set.query(g, set.source, &info) ? info.signalKind : kSignalNone;
}

// A signal exit leaves the exit group's number as the mark; which list it
// belongs to follows that group's signal kind.
RobotListKind ListOfSignalExit(const RobotScenarioSet& set, const Scenario& scenario, uint8_t code)
{
    // A disabled signal exit contributes -1 and is skipped, so a group left over in its field
    // cannot claim the mark. The take-profit group is tried first; if its kind is neither an exit
    // nor a loss cut, the search goes on to the loss-cut group.
    for (int g : {scenario.takeProfitSignalExit ? scenario.takeProfitSignalGroup : -1,
                  scenario.lossCutSignalExit ? scenario.lossCutSignalGroup : -1}) {
        // The mark holds one byte, so the group number is reduced to its low byte before
        // comparing. Zero is passed over because a zero code means no mark.
        if (g <= 0 || static_cast<uint8_t>(g) != code) continue;
        const int kind = SignalKindOf(set, g);
        if (kind == kSignalBuyExit || kind == kSignalSellExit) return kRobotListExit;
        if (kind == kSignalBuyLossCut || kind == kSignalSellLossCut) return kRobotListLossCut;
    }
    return kRobotListNone;
}

// The fixed codes are matched first; only a code that is none of them is looked up as the number
// of a signal group, which needs the scenario itself and hence a valid slot.
RobotListKind ListOfMark(const RobotScenarioSet& set, int s, uint8_t code)
{
    switch (code) {
    case 0: case kRobotMarkHeld: return kRobotListNone;
    case kRobotMarkEntry: return kRobotListEntry;
    case 0xff: case 0xfe: case 0xfb: case 0xfa: return kRobotListExit;
    case 0xfd: case 0xfc: return kRobotListLossCut;
    default: return s >= 0 && s < set.count ? ListOfSignalExit(set, set.scenarios[s], code) : kRobotListNone;
    }
}

// The upper limit keeps stock indexes inside the kMaxStocks arrays of EntryOrder. A null table
// gives 0, so loops bounded by this count never dereference it.
int StockCount() { return g_stockTable ? std::clamp<int>(g_stockTable->count, 0, kMaxStocks) : 0; }

uint8_t MarkOf(const StockRecord& record, bool own, int s)
{
    return own ? record.ownScenarioCodes[s] : record.pluginScenarioCodes[s];
}

void WriteLine(RobotLinkText* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(RobotLinkText* file, const char* format, ...)
{
    char line[kRobotLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteScrambledText(file, line);
}

// Each item starts with its own comma, so it can follow the side word or another item directly.
// Market 1, code 1234 and 15 March 2024 give ",tp,1234,240315"; a market without letters leaves
// its field empty but keeps both commas.
void WriteStockItem(RobotLinkText* file, const StockRecord& record, bool own, int s)
{
    const PackedDate date = static_cast<PackedDate>(own ? record.ownScenarioDates[s] : record.pluginScenarioDates[s]);
    char code[5];
    StockCodeToBuffer(record.info.code, code);
    WriteScrambledText(file, ",");
    WriteRobotMarketLetters(file, record.info.market);
    WriteLine(file, ",%s,%02d%02d%02d", code, DateYear(date) % 100, DateMonth(date), DateDay(date));
}

// The stocks with today's entry mark, ordered by the priority value:
// ascending or descending, values that could not be computed after all
// others, equal values in table order.
// The marks are gathered once per file, because the records are large
// and each list would otherwise touch every record again.
struct EntryOrder {
    int count;
    int stocks[kMaxStocks];
    double keys[kMaxStocks];
    uint8_t marks[kScenarioSlots][kMaxStocks];
};

// Has to run before any list is made, with the same own flag as the set, because the lists read
// marks from the scratch buffer alone.
void GatherMarks(bool own, EntryOrder* scratch)
{
    for (int i = 0; i < StockCount(); ++i)
        for (int s = 0; s < kScenarioSlots; ++s) scratch->marks[s][i] = MarkOf(g_stockTable->records[i], own, s);
}

// An unknown column or a non-finite value becomes kOperandUnavailable, which the sort handles
// separately. A NaN reaching the plain comparison would break the consistent ordering
// std::stable_sort requires.
double PriorityKey(const StockRecord& record, int priorityItem)
{
    if (priorityItem < 0 || priorityItem >= kValueColumns) return kOperandUnavailable;
    const double value = record.operandValues[kOperandToday][kValueColumnItems[priorityItem]];
    return std::isfinite(value) ? value : kOperandUnavailable;
}

void OrderEntries(const RobotScenarioSet& set, int s, EntryOrder* order)
{
    const Scenario& scenario = set.scenarios[s];
    order->count = 0;
    for (int i = 0; i < StockCount(); ++i) {
        if (ListOfMark(set, s, order->marks[s][i]) != kRobotListEntry) continue;
        order->keys[i] = PriorityKey(g_stockTable->records[i], scenario.priorityItem);
        order->stocks[order->count++] = i;
    }
    const bool descending = (scenario.robotFlags & kRobotDescending) != 0;
    const double* keys = order->keys;
    // Missing values are settled before the direction is looked at, so they come last either way:
    // 5, missing, 9 sorts to 9, 5, missing when descending and to 5, 9, missing when ascending.
    // Two missing values compare as equal and keep their table order.
    std::stable_sort(order->stocks, order->stocks + order->count, [keys, descending](int a, int b) {
        const bool missingA = IsOperandValueUnavailable(keys[a]), missingB = IsOperandValueUnavailable(keys[b]);
        if (missingA || missingB) return !missingA && missingB;
        return descending ? keys[a] > keys[b] : keys[a] < keys[b];
    });
}

// "non" when nobody is listed, else the side word and the items; then CR LF.
void WriteStockList(RobotLinkText* file, const RobotScenarioSet& set, int s, const int* stocks, int count,
                    const char* sideWord)
{
    if (count == 0) {
        WriteScrambledText(file, "non\r\n");
        return;
    }
    WriteScrambledText(file, sideWord);
    for (int k = 0; k < count; ++k) WriteStockItem(file, g_stockTable->records[stocks[k]], set.own, s);
    WriteScrambledText(file, "\r\n");
}

void WriteTableOrderList(RobotLinkText* file, const RobotScenarioSet& set, int s, RobotListKind kind,
                         const char* sideWord, EntryOrder* scratch)
{
    // Reuses the stocks array and so discards the previous list, which must already be written.
    scratch->count = 0;
    for (int i = 0; i < StockCount(); ++i)
        if (ListOfMark(set, s, scratch->marks[s][i]) == kind) scratch->stocks[scratch->count++] = i;
    WriteStockList(file, set, s, scratch->stocks, scratch->count, sideWord);
}

// Writes one line of keyword and value pairs. An exit after 3 days at the open gives
// "exit_by_day_open,3,", and a 5 percent stop at the next open gives
// "percent_losscut,5,percent_losscut_mode,tomorrow,". Switched-off percentages omit their mode
// pair, so the number of fields varies. Each piece but the last ends in a comma, which matters
// when adding one.
void WriteSettingsLine(RobotLinkText* file, const Scenario& c)
{
    WriteScrambledText(file, "exit_select_condition,");
    WriteLine(file, "exit_signal,%s,", c.takeProfitSignalExit ? "on" : "off");
    WriteLine(file, "losscut_signal,%s,", c.lossCutSignalExit ? "on" : "off");
    if (c.exitAtOpen) WriteLine(file, "exit_by_day_open,%d,", c.openDays);
    else WriteScrambledText(file, "exit_by_day_open,off,");
    if (c.exitAtClose) WriteLine(file, "exit_by_day_close,%d,", c.closeDays);
    else WriteScrambledText(file, "exit_by_day_close,off,");
    if (c.stopLoss)
        WriteLine(file, "percent_losscut,%d,percent_losscut_mode,%s,", c.stopLossPercent,
                  c.stopLossNextOpen ? "tomorrow" : "today");
    else WriteScrambledText(file, "percent_losscut,off,");
    if (c.takeProfit)
        WriteLine(file, "percent_exit,%d,percent_exit_mode,%s", c.takeProfitPercent,
                  c.takeProfitNextOpen ? "tomorrow" : "today");
    else WriteScrambledText(file, "percent_exit,off");
    WriteScrambledText(file, "\r\n");
}

void WriteScenarioBlock(RobotLinkText* file, const RobotScenarioSet& set, int s, EntryOrder* scratch)
{
    const Scenario& c = set.scenarios[s];
    // Entries carry this side's word and both exit lists the opposite one, because closing a
    // bought position means selling.
    const bool buy = c.side != 0;
    WriteScrambledText(file, "\r\n");
    WriteLine(file, "scenario_number,%d\r\n", s + 1);
    // The precision caps names at 63 bytes, which keeps the piece well below kRobotLineBytes so
    // its CR LF is not cut off.
    WriteLine(file, "scenario_name,%.63s\r\n", c.name);
    WriteLine(file, "entry_signal_name,%.63s\r\n", SignalName(set, c.entryGroup));
    WriteSettingsLine(file, c);
    if (c.takeProfitSignalExit) WriteLine(file, "exit_signal_name,%.63s\r\n", SignalName(set, c.takeProfitSignalGroup));
    else WriteScrambledText(file, "exit_signal_name,non\r\n");
    if (c.lossCutSignalExit) WriteLine(file, "losscut_signal_name,%.63s\r\n", SignalName(set, c.lossCutSignalGroup));
    else WriteScrambledText(file, "losscut_signal_name,non\r\n");

    WriteScrambledText(file, "entry_signal,");
    OrderEntries(set, s, scratch);
    WriteStockList(file, set, s, scratch->stocks, scratch->count, buy ? "buy" : "sell");
    WriteScrambledText(file, "exit_signal,");
    WriteTableOrderList(file, set, s, kRobotListExit, buy ? "sell" : "buy", scratch);
    WriteScrambledText(file, "losscut_signal,");
    WriteTableOrderList(file, set, s, kRobotListLossCut, buy ? "sell" : "buy", scratch);
    WriteLine(file, "scenario,%d,End\r\n", s + 1);
}

void WriteDateLine(RobotLinkText* file, PackedDate date, const char* word)
{
    WriteLine(file, "%04d%02d%02d,%s\r\n", DateYear(date), DateMonth(date), DateDay(date), word);
}

// Loads the reference series first, then takes its newest bar. The count is limited to the array
// size before it is used as an index; an absent or empty series gives 0.
PackedDate ReferenceLastDate()
{
    LoadReferenceSeries();
    if (!g_referenceSeries || g_referenceSeries->count <= 0) return 0;
    return g_referenceSeries->bars[std::min(g_referenceSeries->count, kMaxDailyBars) - 1].date;
}

void ShowRobotLinkMessage(const char* text)
{
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

}  // namespace

// Only the low byte of the position takes part, so position 258 scrambles like position 2. XOR
// with the same values cancels itself, which is why one routine serves both directions.
void ScrambleRobotLinkBytes(uint8_t* bytes, int64_t length, int64_t start)
{
    for (int64_t k = 0; k < length; ++k)
        bytes[k] = static_cast<uint8_t>(bytes[k] ^ static_cast<uint8_t>(start + k) ^ kRobotLinkKey);
}

void WriteScrambledText(RobotLinkText* file, const char* text)
{
    // Overflow is sticky: after one text has failed to fit, later and shorter ones are dropped
    // too, so the buffer never holds text with a gap in the middle.
    if (!text || !*text || file->overflow) return;
    const int64_t length = static_cast<int64_t>(strlen(text));
    if (file->length + length > kRobotLinkTextBytes) {
        file->overflow = true;
        return;
    }
    memcpy(file->bytes + file->length, text, static_cast<size_t>(length));
    // Must run before length is advanced, since the old length is the file position of the first
    // new byte.
    ScrambleRobotLinkBytes(file->bytes + file->length, length, file->length);
    file->length += length;
}

const char* RobotMarketLetters(int market)
{
    // Indexed by market number; 0, 6 and 10 have no letters and yield an empty text, as does a
    // number outside the table.
    static const char* const kLetters[] = {"", "tp", "ts", "tg", "t", "n", "", "t1", "t2", "m", "", "o", "j"};
    return market >= 0 && market < static_cast<int>(std::size(kLetters)) ? kLetters[market] : "";
}

void WriteRobotMarketLetters(RobotLinkText* file, int market) { WriteScrambledText(file, RobotMarketLetters(market)); }

RobotListKind RobotListOfMark(uint8_t code, int scenarioSlot, bool own)
{
    return ListOfMark(SetOf(own), scenarioSlot, code);
}

bool BuildRobotLinkText(bool own, PackedDate date, RobotLinkText* out)
{
    // Resets the length and overflow flag but not the buffer, which the caller must supply with
    // kRobotLinkTextBytes of room.
    out->length = 0;
    out->overflow = false;
    auto scratch = std::make_unique<EntryOrder>();
    const RobotScenarioSet set = SetOf(own);
    GatherMarks(own, scratch.get());
    WriteDateLine(out, date, "scenario_begin");
    // Skipped scenarios do not renumber the others: if only slots 0 and 4 qualify, the blocks are
    // numbered 1 and 5.
    for (int s = 0; s < set.count; ++s)
        if (IsUsable(set, s) && (set.scenarios[s].robotFlags & kRobotLinkMark)) WriteScenarioBlock(out, set, s, scratch.get());
    WriteScrambledText(out, "\r\n");
    WriteDateLine(out, date, "scenario_end");
    return !out->overflow;
}

// Looks at the flag alone, not at validity, so it can be true although the exported file ends up
// without a block.
bool AnyScenarioLinksRobot()
{
    for (const Scenario& scenario : g_scenarioTable.scenarios)
        if (scenario.robotFlags & kRobotLinkMark) return true;
    return false;
}

// The old file stays until the new one is complete, so the robot never
// reads half a file; a failed write is reported, never taken for success.
int WriteRobotLinkFile(int own)
{
    if (g_settings.recalculationNeeded) {
        ShowRobotLinkMessage(kTextRobotLinkStale);
        return 0;
    }
    if (g_settings.scenarioStale) {
        ShowRobotLinkMessage(kTextRobotLinkScenarioStale);
        return 0;
    }
    // The non-throwing form returns null on a shortage, which lets it be reported as a message.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kRobotLinkTextBytes]);
    if (!bytes) {
        ShowRobotLinkMessage(kTextRobotLinkNoMemory);
        return 0;
    }
    RobotLinkText text{bytes.get(), 0, false};
    const bool built = BuildRobotLinkText(own != 0, ReferenceLastDate(), &text);
    int32_t error = built ? 0 : kFileTooLarge;
    // The folder and file names are relative, so the data root must be the current folder before
    // either is used.
    if (built && MakeDataRootCurrent()) {
        if (!PlatformFolderExists(kRobotLinkFolder)) PlatformCreateFolder(kRobotLinkFolder);
        error = WriteWholeFile(own ? kRobotLinkOwnFile : kRobotLinkPluginFile, text.bytes, text.length);
    } else if (built) {
        error = 3;   // the data folder cannot be reached
    }
    if (error == 0) return 1;
    char message[512];
    // Text that did not fit, an unreachable data folder and a failed write share this message and
    // differ only in the number.
    snprintf(message, sizeof message, kTextRobotLinkWriteFailed, static_cast<int>(error));
    ShowRobotLinkMessage(message);
    return 0;
}

bool ExportRobotLinkFiles() { return WriteRobotLinkFile(1) && WriteRobotLinkFile(0); }
