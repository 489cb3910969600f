#include "analysis/GroupFile.h"

#include "analysis/GroupExtraction.h"
#include "analysis/GroupFileTexts.h"
#include "analysis/GroupsTexts.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/RotatingBackups.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr int64_t kGroupFileBytes = sizeof(GroupTable);
constexpr uint32_t kOldestStride = 50;          // files without a header were written with it
constexpr int kSmallRecordMembers = 2000;       // u32 members of an 8,440-byte record
constexpr int kUserGroupCount = kGroupCount - kFirstUserGroup;
constexpr int kOldUserGroupNumberBase = 80;     // user group k was numbered group 80 + k

// How members lie in an older record.
enum class MemberForm { Codes, ShortNumbers };

struct OlderLayout {
    int64_t size;
    int64_t headerBytes;        // 0: no header (stride 50)
    int records;
    int recordBytes;
    MemberForm members;
    bool convertOperands;       // written with another stride than 91
};

constexpr OlderLayout kOlderLayouts[] = {
    {472640, 0, 56, 8440, MemberForm::Codes, true},
    {472648, 8, 56, 8440, MemberForm::Codes, true},
    {742728, 8, 88, 8440, MemberForm::Codes, true},
    {918728, 8, 88, 10440, MemberForm::ShortNumbers, false},
    {1798728, 8, 88, 20440, MemberForm::Codes, false},
};
static_assert(kOlderLayouts[0].size == 56 * 8440 && kOlderLayouts[1].size == 8 + 56 * 8440);
static_assert(kOlderLayouts[2].size == 8 + 88 * 8440 && kOlderLayouts[3].size == 8 + 88 * 10440);
static_assert(kOlderLayouts[4].size == 8 + 88 * 20440);

// What a record of a file's form may hold in its member list.
struct RecordForm {
    int memberRoom;             // codes the record has room for
    bool anyMemberNumber;       // 16-bit numbers, taken as they stood: every value is one
};
constexpr RecordForm kCurrentRecordForm = {kMaxGroupMembers, false};

RecordForm RecordFormOf(const OlderLayout& layout)
{
    if (layout.members == MemberForm::ShortNumbers) return {kMaxGroupMembers, true};
    return {layout.recordBytes < static_cast<int>(sizeof(StockGroup)) ? kSmallRecordMembers : kMaxGroupMembers, false};
}

const OlderLayout* FindOlderLayout(int64_t size)
{
    for (const OlderLayout& layout : kOlderLayouts)
        if (layout.size == size) return &layout;
    return nullptr;
}

uint32_t ReadU32(const uint8_t* bytes)
{
    uint32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// Items per operand category were 50 in the oldest files and grew to 91;
// no other stride can be turned into the current codes.
bool IsKnownStride(uint32_t stride) { return stride >= 1 && stride <= kGroupOperandStride; }

bool IsFlag(uint32_t value) { return value <= 1; }

// Below it a member is a number of the old form, which the load turns
// into its four-digit code.
constexpr PackedStockCode kOldNumberLimit = 10000;

bool IsMemberCode(PackedStockCode code) { return IsStockCodeInRange(code) || code < kOldNumberLimit; }

constexpr uint32_t kColourBits = 0x00FFFFFF;    // a COLORREF of red, green and blue

// Each field of a group record as the program writes it, with the file's
// codes already in the current stride. Only the condition slots and the
// members in use are read: the rest of a record, like a group never used,
// may hold anything.
using GroupFieldCheck = bool (*)(const StockGroup& group, const RecordForm& form);
constexpr GroupFieldCheck kGroupFieldChecks[] = {
    [](const StockGroup& g, const RecordForm&) { return memchr(g.name, 0, sizeof g.name) != nullptr; },
    [](const StockGroup& g, const RecordForm&) { return IsFlag(g.automatic); },
    [](const StockGroup& g, const RecordForm&) { return g.conditionCount >= 0 && g.conditionCount <= kMaxConditions; },
    [](const StockGroup& g, const RecordForm&) {
        return std::all_of(g.conditions, g.conditions + std::clamp<int>(g.conditionCount, 0, kMaxConditions),
                           IsKnownCondition);
    },
    [](const StockGroup& g, const RecordForm&) { return g.signalKind <= kLastGroupSignalKind; },
    [](const StockGroup& g, const RecordForm&) { return IsKnownSortKey(g.sortKey); },
    [](const StockGroup& g, const RecordForm&) { return IsFlag(g.sortOrder); },
    [](const StockGroup& g, const RecordForm&) {
        return std::all_of(std::begin(g.markOperandFlags), std::end(g.markOperandFlags), IsFlag);
    },
    [](const StockGroup& g, const RecordForm&) { return (g.color & ~kColourBits) == 0; },
    [](const StockGroup& g, const RecordForm& form) { return g.memberCount >= 0 && g.memberCount <= form.memberRoom; },
    [](const StockGroup& g, const RecordForm& form) {
        const int count = std::clamp(g.memberCount, 0, form.memberRoom);
        return form.anyMemberNumber || std::all_of(g.members, g.members + count, IsMemberCode);
    },
};

bool IsGroupRecordValid(const StockGroup& group, const RecordForm& form)
{
    for (GroupFieldCheck check : kGroupFieldChecks)
        if (!check(group, form)) return false;
    return true;
}

// The records the file held (groups past an older file's count were reset).
bool AreGroupRecordsValid(const GroupTable& table, int records, const RecordForm& form)
{
    return std::all_of(table.groups, table.groups + records,
                       [&](const StockGroup& group) { return IsGroupRecordValid(group, form); });
}

// A converted code that no longer fits its 16 bits becomes a code no
// operand has, so that its condition never holds.
int16_t ConvertedCode(int16_t code, uint32_t stride)
{
    return static_cast<int16_t>(std::min(ConvertOperandCode(code, stride), static_cast<int>(INT16_MAX)));
}

}  // namespace

void ConvertGroupOperands(StockGroup* group, uint32_t stride)
{
    group->sortKey = static_cast<uint16_t>(ConvertedCode(static_cast<int16_t>(group->sortKey), stride));
    const int count = std::clamp<int>(group->conditionCount, 0, kMaxConditions);
    for (int k = 0; k < count; ++k) {
        group->conditions[k].left = ConvertedCode(group->conditions[k].left, stride);
        group->conditions[k].right = ConvertedCode(group->conditions[k].right, stride);
    }
}

namespace {

void ConvertAllOperands(GroupTable* table, uint32_t stride)
{
    for (StockGroup& group : table->groups) ConvertGroupOperands(&group, stride);
}

// Record r of an older file into the group of the same index. The member
// count stays as the file has it, for the checks to judge.
void CopyOlderRecord(const OlderLayout& layout, const uint8_t* record, StockGroup* group)
{
    memset(group, 0, sizeof *group);
    if (layout.members == MemberForm::Codes) {
        memcpy(group, record, static_cast<size_t>(layout.recordBytes));
        return;
    }
    memcpy(group, record, offsetof(StockGroup, members));
    const int count = std::clamp(group->memberCount, 0, kMaxGroupMembers);
    for (int m = 0; m < count; ++m) {
        int16_t number;
        memcpy(&number, record + offsetof(StockGroup, members) + sizeof number * m, sizeof number);
        group->members[m] = static_cast<uint32_t>(static_cast<int32_t>(number));
    }
}

uint32_t StrideOf(const OlderLayout* older, const uint8_t* bytes)
{
    return older && !older->headerBytes ? kOldestStride : ReadU32(bytes + 4);
}

// The records of an older file, in the current layout and stride; the
// groups it does not hold at their defaults.
void ReadOlderImage(const OlderLayout& layout, const uint8_t* bytes, GroupTable* table)
{
    const uint8_t* records = bytes + layout.headerBytes;
    for (int r = 0; r < layout.records; ++r)
        CopyOlderRecord(layout, records + static_cast<int64_t>(layout.recordBytes) * r, &table->groups[r]);
    if (layout.convertOperands) ConvertAllOperands(table, StrideOf(&layout, bytes));
    ResetGroups(table, layout.records, kGroupCount - 1);
}

void StampCurrentForm(GroupTable* table)
{
    table->version = g_programVersion;
    table->operandStride = kGroupOperandStride;
}

// User group k kept the name of the numbered group it used to be.
void RenameOldUserGroups(GroupTable* table)
{
    for (int k = 1; k <= kUserGroupCount; ++k) {
        char oldName[kGroupNameBytes];
        snprintf(oldName, sizeof oldName, kTextOldUserGroupFormat, kOldUserGroupNumberBase + k);
        StockGroup& group = table->groups[kFirstUserGroup + k - 1];
        if (strcmp(group.name, oldName) == 0) snprintf(group.name, sizeof group.name, kTextUserGroupFormat, k);
    }
}

void ConvertCodesToPacked(GroupTable* table)
{
    const double lowestCode = kLowestStockCode;
    for (StockGroup& group : table->groups) {
        const int members = GroupMemberCount(group);
        if (members > 0 && IsOldNumericCode(group.members[0]))
            for (int m = 0; m < members; ++m) group.members[m] = NumberToStockCode(group.members[m]);
        for (int k = 0; k < std::clamp<int>(group.conditionCount, 0, kMaxConditions); ++k) {
            ExtractCondition& condition = group.conditions[k];
            // Only a number a code can be made of; NaN and negatives stay.
            if (condition.left == kOperandStockCode && condition.constant >= 0.0 && condition.constant < lowestCode)
                condition.constant = NumberToStockCode(static_cast<uint32_t>(condition.constant));
        }
    }
}

// With every field checked, what is left to clean is a code listed twice
// (an old numeric code and its packed form become one).
void CleanAllGroups(GroupTable* table)
{
    for (StockGroup& group : table->groups) CleanGroupRecord(&group);
}

// The file's image into the table, in the current form. False, with the
// table in any state, when a field of a record the file holds is not one
// the program writes: such a file is damaged, not cleaned.
bool ReadGroupImage(const uint8_t* image, int64_t size, const OlderLayout* older, GroupTable* table, bool* converted)
{
    // The two latest older forms hold their codes in the current stride
    // already: their header's stride is never read.
    const uint32_t stride = StrideOf(older, image);
    if ((!older || older->convertOperands) && !IsKnownStride(stride)) return false;
    if (older) {
        ReadOlderImage(*older, image, table);
        *converted = true;
    } else {
        memcpy(table, image, static_cast<size_t>(size));
        *converted = stride != kGroupOperandStride;
        if (*converted) ConvertAllOperands(table, stride);
    }
    const int records = older ? older->records : kGroupCount;
    if (!AreGroupRecordsValid(*table, records, older ? RecordFormOf(*older) : kCurrentRecordForm)) return false;
    if (*converted) StampCurrentForm(table);
    ConvertCodesToPacked(table);
    CleanAllGroups(table);
    RenameOldUserGroups(table);
    return true;
}

// The file's bytes, when its size is one the loader knows; null otherwise.
uint8_t* ReadKnownGroupFile(const char* path, int64_t* size)
{
    *size = GetFileSizeByName(path);
    if (*size != kGroupFileBytes && !FindOlderLayout(*size)) return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(malloc(static_cast<size_t>(*size)));
    int64_t read = 0;
    if (bytes && ReadFileInto(path, bytes, *size, &read) == 0 && read == *size) return bytes;
    free(bytes);
    return nullptr;
}

int32_t WriteGroupTable(const char* path)
{
    return WriteWholeFile(path, g_groupTable, kGroupFileBytes);
}

// Set when the groups in memory must never reach grp.dat: those of a
// time-back day that could not be replaced by grp.dat or a backup, or any
// groups while a bad grp.dat could not be moved aside.
bool s_groupFileLeftAlone = false;

// The live table from a backup that loads; grp.dat becomes that file (in
// its current form) only then, and only when it may be written.
bool LoadBackupOverMainFile(const char* backup, void*)
{
    int64_t size = 0;
    uint8_t* bytes = ReadKnownGroupFile(backup, &size);
    bool converted = false;
    const bool loaded = bytes && LoadGroupImage(bytes, size, &converted) == 0;
    if (loaded && !s_groupFileLeftAlone) {
        if (converted) WriteGroupTable(kGroupFile);
        else WriteWholeFile(kGroupFile, bytes, size);
    }
    free(bytes);
    return loaded;
}

void TellAboutFallBack(int backup, const char* noneLoads, int32_t keepError, const char* kept)
{
    char head[512];
    if (backup > 0) snprintf(head, sizeof head, kTextGroupsFromBackup, backup);
    else snprintf(head, sizeof head, "%s", noneLoads);
    TellDamagedFileFallBack(head, kGroupFile, keepError, kept);
}

// grp.dat, else the newest backup that loads. A grp.dat that is there but
// does not load is moved aside first, so that neither the backup copied
// over it nor any later save replaces the user's only copy, and the user
// is told once, with noneLoads as what follows when no backup loads.
bool LoadMainOrBackupFile(const char* noneLoads)
{
    s_groupFileLeftAlone = false;
    if (LoadGroupFile(kGroupFile) == 0) return true;
    const bool damaged = GetFileSizeByName(kGroupFile) > 0;
    char kept[64] = "";
    const int32_t keepError = damaged ? MoveDamagedFileAside(kGroupFile, kept, sizeof kept) : 0;
    s_groupFileLeftAlone = keepError != 0;
    const int backup = LoadNewestTableBackup(kGroupBackupStem, LoadBackupOverMainFile, nullptr);
    if (damaged) TellAboutFallBack(backup, noneLoads, keepError, kept);
    return backup > 0;
}

bool BackupPassesChecks(const char* backup, void*) { return GroupFilePassesChecks(backup); }

// The backups turn only after grp.dat was written: a failed save leaves
// every file as it was, the oldest backup too. A backup that would not load
// is written over rather than moved on, so that it never pushes out a good one.
TableSaveOutcome SaveMainAndBackups()
{
    const int32_t main = WriteGroupTable(kGroupFile);
    if (main != 0) return {main, 0};
    return {0, RotateTableBackups(kGroupBackupStem, g_groupTable, kGroupFileBytes, BackupPassesChecks, nullptr)};
}

void SyncAllMembershipBits()
{
    for (int g = 0; g < kGroupCount; ++g) SyncMembershipBits(g);
}

}  // namespace

int LoadGroupImage(const void* bytes, int64_t size, bool* converted)
{
    *converted = false;
    const OlderLayout* older = FindOlderLayout(size);
    if (!g_groupTable || !bytes || (size != kGroupFileBytes && !older)) return -1;
    // Read into a table of its own, so that a damaged file changes nothing.
    GroupTable* table = static_cast<GroupTable*>(malloc(sizeof(GroupTable)));
    const bool read = table && ReadGroupImage(static_cast<const uint8_t*>(bytes), size, older, table, converted);
    if (read) memcpy(g_groupTable, table, sizeof(GroupTable));
    free(table);
    if (!read) {
        *converted = false;
        return -1;
    }
    // The stock records still carry the bits of the table loaded before.
    SyncAllMembershipBits();
    return 0;
}

// Read into a table of its own, so that the check changes nothing.
bool GroupFilePassesChecks(const char* path)
{
    int64_t size = 0;
    uint8_t* bytes = ReadKnownGroupFile(path, &size);
    GroupTable* table = bytes ? static_cast<GroupTable*>(malloc(sizeof(GroupTable))) : nullptr;
    bool converted = false;
    const bool passes = table && ReadGroupImage(bytes, size, FindOlderLayout(size), table, &converted);
    free(table);
    free(bytes);
    return passes;
}

int LoadGroupFile(const char* path)
{
    MakeDataRootCurrent();
    int64_t size = 0;
    uint8_t* bytes = ReadKnownGroupFile(path, &size);
    bool converted = false;
    const int result = bytes ? LoadGroupImage(bytes, size, &converted) : -1;
    free(bytes);
    if (result == 0 && converted) WriteGroupTable(path);
    return result;
}

bool InitGroups()
{
    if (!AllocateGroupTables()) return false;
    MakeDataRootCurrent();
    if (!LoadMainOrBackupFile(kTextGroupsFromDefaults)) {
        StampCurrentForm(g_groupTable);
        ResetGroups(g_groupTable, 0, kGroupCount - 1);
        PurgeUnknownStocksAndReextract();
        SaveGroups(true);
    } else if (g_stockTableRebuilt) {
        PurgeUnknownStocksAndReextract();
    }
    if (IsTimeBackModeOn() && LoadGroupFile(kTimeBackGroupFile) != 0) {
        // The stock table in memory is then the time-back day's, which the
        // exit would save over stock.dat: the real one comes back, and the
        // groups' bits are set again against it.
        g_settings.timeBackMode = 0;
        ReloadMainStockTable();
        SyncAllMembershipBits();
    }
    return true;
}

bool ReloadMainGroups()
{
    if (!g_groupTable) return false;
    MakeDataRootCurrent();
    if (LoadMainOrBackupFile(kTextGroupsTimeBackKept)) {
        if (g_stockTableRebuilt) PurgeUnknownStocksAndReextract();
        return true;
    }
    s_groupFileLeftAlone = true;
    SyncAllMembershipBits();
    return false;
}

TableSaveOutcome SaveGroupsAndBackups(bool forceMain)
{
    if (!g_groupTable) return {kNothingSaved, 0};
    MakeDataRootCurrent();
    if (IsTimeBackModeOn() && !forceMain) return {WriteGroupTable(kTimeBackGroupFile), 0};
    if (s_groupFileLeftAlone) return {kNothingSaved, 0};
    return SaveMainAndBackups();
}

int32_t SaveGroups(bool forceMain)
{
    const TableSaveOutcome saved = SaveGroupsAndBackups(forceMain);
    return saved.file ? saved.file : saved.backups;
}

void ConvertGroupCodesToPacked()
{
    if (g_groupTable) ConvertCodesToPacked(g_groupTable);
}
