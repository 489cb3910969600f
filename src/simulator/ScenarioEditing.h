// The scenario editor's decisions without its dialog: the lists that map
// combo items to groups, the names with their marks, the robot-link state,
// the questions that offer a fix, and the cut of a typed name.
#pragma once

#include "analysis/Groups.h"
#include "analysis/ScenarioRecord.h"

#include <cstddef>
#include <cstdint>

// The scenario shown by the editor and chosen in the parameters dialog,
// kept between openings.
extern int32_t g_currentScenarioIndex;
// Within 0..15.
int32_t CurrentScenarioIndex();

// Item 0 ("未指定" or "未使用") maps to -1, then at most every group.
constexpr int kGroupChoiceItems = kGroupCount + 1;
struct GroupChoiceList {
    int count;
    int32_t groups[kGroupChoiceItems];
};

// The entry list: automatic groups of signal kind 1..4, in table order.
void BuildEntryChoices(const GroupTable* table, GroupChoiceList* out);
// The take-profit (kind 5 buy, 6 sell) and loss-cut (7 buy, 8 sell) lists
// for the entry group's side; only item 0 while no entry group is chosen.
void BuildExitChoices(const GroupTable* table, int32_t entryGroup, GroupChoiceList* take, GroupChoiceList* loss);
// The multi-condition list: automatic groups of kind 9.
void BuildMultiChoices(const GroupTable* table, GroupChoiceList* out);
// The item of group g (0 when the list does not hold it).
int ChoiceItemOf(const GroupChoiceList& list, int32_t group);
// The group of an item (-1 for item 0 and anything outside the list).
int32_t ChoiceGroupOf(const GroupChoiceList& list, int item);
// Sell when the entry group's kind is 3 or 4.
bool IsSellEntry(const GroupTable* table, int32_t entryGroup);

// The name as the scenario combos list it: the name, "（出力）" when the
// robot-link bit is set, "（？）" when the scenario fails the checks (which
// set its valid flag and side, as listing them always did).
void FormatScenarioChoice(Scenario* scenario, const GroupTable* table, char* out, size_t size);

// Whether the scenario can be linked to the robot.
enum class RobotLink { NoEntry, Weekly, Monthly, Possible };
RobotLink DecideRobotLink(const Scenario& scenario, const GroupTable* table);
// The note beside the check box ("" when possible).
const char* RobotLinkNote(RobotLink link);

// A priority item within 0..15 (a combo without a selection gives -1).
int32_t PriorityItemOf(int selection);

// The first question that offers a fix of a scenario about to be left.
enum class ExitFix { None, NoExitRule, TakeSignalUnset, LossSignalUnset, OpenDaysBelowOne };
ExitFix FirstExitFix(const Scenario& scenario);
const char* ExitFixQuestion(ExitFix fix);

// The robot-link question is asked when a record linked in both the live
// table and the copy (before this read) is now unlinked or differs in any
// byte from the live record (read holds the controls' state).
bool NeedsRobotLinkQuestion(const Scenario& live, bool copyWasLinked, const Scenario& read);

// A name cut to at most 63 bytes of code page 932 that never ends inside
// a double-byte character.
void CopyScenarioName(char (&out)[kScenarioNameBytes], const char* text);
// The length of text cut to at most room bytes without splitting a
// double-byte character.
size_t Cp932CutLength(const char* text, size_t room);
