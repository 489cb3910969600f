/*
 * Checks the loaded groups against the stock table, repairs the automatic groups and asks for a
 * recalculation when anything was wrong. BringTablesInStep makes one pass over the groups and one
 * over the stock records, gathering counts in its report and the names of re-sorted groups in a
 * bounded list. Any finding sets the marks in g_settings, and Tell turns counts and names into one
 * message. The outcome of the latest pass stays in s_outOfStep, so WereTablesOutOfStepAtStart
 * means something only after that pass.
 */
#include "analysis/TablesInStep.h"

#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/TablesInStepTexts.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool s_outOfStep = false;

constexpr size_t kMessageBytes = 2048;
constexpr size_t kNamesBytes = 1024;

// The daily limit also bounds weekly and monthly counts; 0, a record without bars, passes.
bool IsBarCountInRange(int32_t count) { return count >= 0 && count <= kMaxDailyBars; }

bool HasBarCountsInRange(const StockRecord& record)
{
    return IsBarCountInRange(record.dailyBarCount) && IsBarCountInRange(record.weeklyBarCount) &&
           IsBarCountInRange(record.monthlyBarCount);
}

// Appends a group's name to the list; once the list is full, "ほか" ends it.
void AppendName(char (&names)[kNamesBytes], const char* name, bool* full)
{
    if (*full) return;
    const size_t used = strlen(names);
    const char* separator = used ? kTextNameSeparator : "";
    const size_t room = sizeof names - used;
    // Besides the name and its own separator, room is kept for one more separator, the closing
    // text and the zero, so the closing text still fits after whichever name is accepted last.
    const size_t needed = strlen(separator) + strnlen(name, kGroupNameBytes) + strlen(kTextNameSeparator) +
                          strlen(kTextMoreNames) + 1;
    if (needed > room) {
        snprintf(names + used, room, "%s%s", separator, kTextMoreNames);
        *full = true;
        return;
    }
    // The precision stops the read at the field's end, for a name that fills it without a zero.
    snprintf(names + used, room, "%s%.*s", separator, kGroupNameBytes, name);
}

// An automatic group brought in step: codes the stock table does not know
// out, then the group sort when the order is broken.
void BringGroupInStep(int g, TablesInStepReport* report, char (&names)[kNamesBytes], bool* namesFull)
{
    // Purged first, so that the order is judged on the members that remain.
    if (DropUnknownMembers(g_groupTable, g) > 0) ++report->groupsPurged;
    if (IsGroupInSortOrder(g_groupTable, g)) return;
    SortGroup(g_groupTable, g);
    ++report->groupsResorted;
    AppendName(names, g_groupTable->groups[g].name, namesFull);
}

void AppendLine(char (&text)[kMessageBytes], const char* format, int count, const char* argument = "")
{
    const size_t used = strlen(text);
    snprintf(text + used, sizeof text - used, format, count, argument);
}

void Tell(const TablesInStepReport& report, const char* names)
{
    char text[kMessageBytes];
    snprintf(text, sizeof text, "%s", kTextTablesOutOfStep);
    if (report.groupsResorted) AppendLine(text, kTextGroupsResorted, report.groupsResorted, names);
    if (report.groupsPurged) AppendLine(text, kTextGroupsPurged, report.groupsPurged);
    if (report.stocksWithBadCounts) AppendLine(text, kTextStockCountsBad, report.stocksWithBadCounts);
    const size_t used = strlen(text);
    snprintf(text + used, sizeof text - used, "%s", kTextRecalculationFollows);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

}  // namespace

TablesInStepReport BringTablesInStep()
{
    TablesInStepReport report;
    // Cleared before the early return, so that a pass without tables does not keep an earlier
    // pass's answer.
    s_outOfStep = false;
    if (!g_groupTable || !g_stockTable) return report;
    char names[kNamesBytes] = "";
    bool namesFull = false;
    for (int g = 0; g < kGroupCount; ++g)
        if (g_groupTable->groups[g].automatic) BringGroupInStep(g, &report, names, &namesFull);
    // A count outside the table cannot lead the scan past the records: -3 scans none.
    const int stocks = std::clamp(g_stockTable->count, 0, kMaxStocks);
    report.stocksWithBadCounts = static_cast<int>(std::count_if(
        g_stockTable->records, g_stockTable->records + stocks, [](const StockRecord& r) { return !HasBarCountsInRange(r); }));
    if (!report.groupsResorted && !report.groupsPurged && !report.stocksWithBadCounts) return report;
    // Already set, the marks say what the message would: the values are to
    // be computed again, and the start offers it.
    s_outOfStep = true;
    // Read before the mark is set below; afterwards it would always come out false.
    report.told = g_settings.recalculationNeeded == 0;
    report.recalculationAsked = true;
    g_settings.recalculationNeeded = 1;
    g_settings.scenarioStale = 1;
    if (report.told) Tell(report, names);
    return report;
}

bool WereTablesOutOfStepAtStart() { return s_outOfStep; }
