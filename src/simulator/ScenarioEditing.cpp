/*
 * Supplies the logic behind scenario editing: which groups a selection may offer, whether a
 * scenario can be linked to the robot, which exit rule needs mending first, and how names are
 * shortened and marked for display. Choice lists have one layout, with item 0 standing for no
 * group, and ChoiceItemOf and ChoiceGroupOf translate between item and group numbers. The exit
 * lists follow from the entry group's side, so a change of entry group calls for building them
 * again.
 */
#include "simulator/ScenarioEditing.h"

#include "simulator/BacktestPrep.h"
#include "simulator/BacktestTextsTexts.h"
#include "simulator/Scenarios.h"
#include "stockdb/CsvText.h"

#include <cstdio>
#include <cstring>

int32_t g_currentScenarioIndex = 0;

// An index outside the slots reads as 0, while the stored global is left unchanged.
int32_t CurrentScenarioIndex()
{
    return g_currentScenarioIndex >= 0 && g_currentScenarioIndex < kScenarioSlots ? g_currentScenarioIndex : 0;
}

namespace {

void StartChoices(GroupChoiceList* out)
{
    out->count = 1;
    out->groups[0] = -1;
}

// Adds every automatic group whose kind is one of the two (b may equal a).
void AddGroupsOfKind(const GroupTable* table, uint32_t a, uint32_t b, GroupChoiceList* out)
{
    if (!table) return;
    // Stops at the list's capacity, so groups beyond it are left out.
    for (int g = 0; g < kGroupCount && out->count < kGroupChoiceItems; ++g) {
        const StockGroup& group = table->groups[g];
        if (group.automatic && (group.signalKind == a || group.signalKind == b)) out->groups[out->count++] = g;
    }
}

uint32_t KindOf(const GroupTable* table, int32_t g)
{
    return table && g >= 0 && g < kGroupCount ? table->groups[g].signalKind : 0;
}

}  // namespace

void BuildEntryChoices(const GroupTable* table, GroupChoiceList* out)
{
    StartChoices(out);
    if (!table) return;
    for (int g = 0; g < kGroupCount; ++g) {
        const StockGroup& group = table->groups[g];
        // The range test relies on the entry kinds being numbered consecutively from
        // kSignalShortBuy to kSignalLongSell.
        if (group.automatic && group.signalKind >= kSignalShortBuy && group.signalKind <= kSignalLongSell)
            out->groups[out->count++] = g;
    }
}

// An unset group or a missing table has kind 0 and therefore counts as a buy entry.
bool IsSellEntry(const GroupTable* table, int32_t entryGroup)
{
    const uint32_t kind = KindOf(table, entryGroup);
    return kind == kSignalShortSell || kind == kSignalLongSell;
}

// Both lists are reset before the entry group is checked, so without a valid entry they offer just
// the empty choice. A sell entry gets sell exits and sell loss cuts, any other entry the buy ones.
void BuildExitChoices(const GroupTable* table, int32_t entryGroup, GroupChoiceList* take, GroupChoiceList* loss)
{
    StartChoices(take);
    StartChoices(loss);
    if (entryGroup < 0 || entryGroup >= kGroupCount) return;
    const bool sell = IsSellEntry(table, entryGroup);
    const uint32_t takeKind = sell ? kSignalSellExit : kSignalBuyExit;
    const uint32_t lossKind = sell ? kSignalSellLossCut : kSignalBuyLossCut;
    AddGroupsOfKind(table, takeKind, takeKind, take);
    AddGroupsOfKind(table, lossKind, lossKind, loss);
}

void BuildMultiChoices(const GroupTable* table, GroupChoiceList* out)
{
    StartChoices(out);
    AddGroupsOfKind(table, kSignalMultiCondition, kSignalMultiCondition, out);
}

// With groups -1, 4, 9 in the list, group 9 is item 2 and group 7, which is not listed, is item 0.
// The search starts at 1 because item 0 is the empty choice.
int ChoiceItemOf(const GroupChoiceList& list, int32_t group)
{
    for (int i = 1; i < list.count; ++i)
        if (list.groups[i] == group) return i;
    return 0;
}

int32_t ChoiceGroupOf(const GroupChoiceList& list, int item)
{
    return item > 0 && item < list.count ? list.groups[item] : -1;
}

void FormatScenarioChoice(Scenario* scenario, const GroupTable* table, char* out, size_t size)
{
    char name[kScenarioNameBytes];
    CopyScenarioName(name, scenario->name);
    // Without a group table the scenario cannot be checked and is shown as invalid.
    const bool usable = table && CheckScenario(scenario, QueryGroupSignal, table) == nullptr;
    snprintf(out, size, "%s%s%s", name, (scenario->robotFlags & 1) ? kTextMarkOutput : "",
             usable ? "" : kTextMarkInvalid);
}

// Gathers the indicators needed by the groups the scenario really uses and looks at their periods.
// Groups of a switched-off signal exit are left out, so a weekly condition there does not prevent
// the link. If both weekly and monthly data are needed, weekly is reported.
RobotLink DecideRobotLink(const Scenario& scenario, const GroupTable* table)
{
    if (!table || scenario.entryGroup < 0 || scenario.entryGroup >= kGroupCount) return RobotLink::NoEntry;
    IndicatorRestriction restriction;
    StartRestriction(&restriction);
    PackedStockCode filter = 0;
    const auto mark = [&](int32_t g, PackedStockCode* stockFilter) {
        if (g >= 0 && g < kGroupCount) MarkGroupIndicatorsNeeded(&restriction, table->groups[g], stockFilter);
    };
    mark(scenario.entryGroup, &filter);
    mark(scenario.entryMultiGroup, nullptr);
    if (scenario.takeProfitSignalExit) {
        mark(scenario.takeProfitSignalGroup, nullptr);
        mark(scenario.takeProfitSignalMultiGroup, nullptr);
    }
    if (scenario.lossCutSignalExit) {
        mark(scenario.lossCutSignalGroup, nullptr);
        mark(scenario.lossCutSignalMultiGroup, nullptr);
    }
    if (restriction.periodFlags[kPeriodWeekly]) return RobotLink::Weekly;
    if (restriction.periodFlags[kPeriodMonthly]) return RobotLink::Monthly;
    return RobotLink::Possible;
}

const char* RobotLinkNote(RobotLink link)
{
    switch (link) {
    case RobotLink::NoEntry: return kTextRobotNoEntry;
    case RobotLink::Weekly: return kTextRobotWeekly;
    case RobotLink::Monthly: return kTextRobotMonthly;
    default: return "";
    }
}

int32_t PriorityItemOf(int selection)
{
    return selection >= 0 && selection < kValueColumns ? selection : 0;
}

// Reports one problem at a time, in this order: an unset take-profit signal together with 0 open
// days gives TakeSignalUnset, and the days surface only on a later call. Without an entry group
// there is nothing to mend.
ExitFix FirstExitFix(const Scenario& s)
{
    if (s.entryGroup < 0) return ExitFix::None;
    if (!s.exitAtOpen && !s.exitAtClose && !s.stopLoss && !s.takeProfit && !s.takeProfitSignalExit &&
        !s.lossCutSignalExit)
        return ExitFix::NoExitRule;
    if (s.takeProfitSignalExit && s.takeProfitSignalGroup < 0) return ExitFix::TakeSignalUnset;
    if (s.lossCutSignalExit && s.lossCutSignalGroup < 0) return ExitFix::LossSignalUnset;
    if (s.exitAtOpen && s.openDays < 1) return ExitFix::OpenDaysBelowOne;
    return ExitFix::None;
}

const char* ExitFixQuestion(ExitFix fix)
{
    switch (fix) {
    case ExitFix::NoExitRule: return kTextFixNoExit;
    case ExitFix::TakeSignalUnset: return kTextFixTakeSignal;
    case ExitFix::LossSignalUnset: return kTextFixLossSignal;
    case ExitFix::OpenDaysBelowOne: return kTextFixOpenDays;
    default: return nullptr;
    }
}

bool NeedsRobotLinkQuestion(const Scenario& live, bool copyWasLinked, const Scenario& read)
{
    if (!(live.robotFlags & 1) || !copyWasLinked) return false;
    // The comparison covers every byte of the struct, including padding and whatever follows the
    // name's terminator, so a difference there also counts as a change.
    return !(read.robotFlags & 1) || memcmp(&live, &read, sizeof live) != 0;
}

// Counts whole characters, so a double-byte one is never split: two of them take 4 bytes, and with
// room for 3 the result is 2. A lead byte right before the terminator counts as one byte, which
// keeps the scan from stepping over the end.
size_t Cp932CutLength(const char* text, size_t room)
{
    size_t used = 0;
    while (text[used]) {
        const size_t step = IsLeadByte932(static_cast<unsigned char>(text[used])) && text[used + 1] ? 2 : 1;
        if (used + step > room) break;
        used += step;
    }
    return used;
}

void CopyScenarioName(char (&out)[kScenarioNameBytes], const char* text)
{
    // One byte is held back for the terminating zero.
    const size_t length = Cp932CutLength(text, kScenarioNameBytes - 1);
    memcpy(out, text, length);
    out[length] = 0;
}
