/*
 * Applies downloaded settings files to the running program: a settings image, a group file, trend
 * lines or memos. A package is checked completely before its first file is applied; then each file
 * is classified by its size or header and handed to the step for its kind. The steps change global
 * tables, save them and report in message boxes; groups, trend lines and memos go back to their
 * former state when saving fails. Trend lines and memos are merged: records supplied by an earlier
 * package are dropped, the user's own stay, and new ones are marked as supplied. The screen is
 * updated through hooks that must be set beforehand, or those updates are skipped.
 */
#include "online/SettingsApply.h"

#include "analysis/GroupFile.h"
#include "analysis/Groups.h"
#include "chart/TrendLineHooks.h"
#include "chart/TrendLines.h"
#include "online/CommLog.h"
#include "online/HttpHelpersTexts.h"
#include "online/SettingsApplyTexts.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// All null until SetSettingsApplyHooks is called; Call passes over a null hook.
SettingsApplyHooks s_hooks = {};

// The tables come from calloc or malloc, so unique_ptr must release them with free instead of its
// default delete.
struct FreeBlock {
    void operator()(void* block) const { free(block); }
};
using TrendLineBlock = std::unique_ptr<TrendLineTable, FreeBlock>;

void Call(void (*hook)())
{
    if (hook) hook();
}

// The records a merge already holds, found by a hash of the fields its
// duplicate test compares: a package of thousands of records would
// otherwise walk the whole table for each of its records. Open addressing
// over record indices; the table is at least twice the records it indexes.
template <typename Record>
class RecordIndex {
public:
    using Hash = uint64_t (*)(const Record&);
    using Same = bool (*)(const Record&, const Record&);

    // records must stay at the same address while the index lives, because only the pointer is
    // kept. capacity is the greatest number of records that will ever be added, not the number
    // present now.
    RecordIndex(const Record* records, int32_t capacity, Hash hash, Same same)
        : records_(records), hash_(hash), same_(same)
    {
        // A power of two, so that a mask can replace the remainder. For capacity 100 the size goes
        // 16, 32, 64, 128, 256 and stops, as 256 is the first that reaches 200.
        size_t size = 16;
        while (size < 2 * static_cast<size_t>(capacity > 0 ? capacity : 1)) size *= 2;
        slots_.assign(size, -1);
    }
    bool Holds(const Record& record) const
    {
        // Walks from the record's slot to the first empty one. At most half the slots are filled,
        // so an empty one exists and the loop ends. Nothing is ever removed, so an empty slot
        // proves that the record is absent.
        for (size_t at = Start(record);; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at] < 0) return false;
            if (same_(records_[slots_[at]], record)) return true;
        }
    }
    // Record k must already be stored, since its hash is taken from the array. Duplicates are not
    // checked here; an equal record simply gets a slot of its own.
    void Add(int32_t k)
    {
        size_t at = Start(records_[k]);
        while (slots_[at] >= 0) at = (at + 1) & (slots_.size() - 1);
        slots_[at] = k;
    }

private:
    size_t Start(const Record& record) const { return static_cast<size_t>(hash_(record)) & (slots_.size() - 1); }

    const Record* records_;
    Hash hash_;
    Same same_;
    std::vector<int32_t> slots_;
};

// FNV-1a over the compared fields, one value after another.
struct FieldHash {
    uint64_t value = 14695981039346656037ull;
    FieldHash& Add(const void* bytes, size_t size)
    {
        // The order of the values matters: the same fields added in another order give another
        // hash.
        for (size_t k = 0; k < size; ++k) value = (value ^ static_cast<const uint8_t*>(bytes)[k]) * 1099511628211ull;
        return *this;
    }
    // Hashes one field's own bytes. Adding fields singly keeps the padding between them, and
    // fields that the comparison ignores, out of the hash.
    template <typename Field>
    FieldHash& Add(const Field& field)
    {
        return Add(&field, sizeof field);
    }
};

int Box(const char* text, uint32_t style) { return ShowMessageText(nullptr, text, kProgramTitle, style); }
void Inform(const char* text) { Box(text, kMsgOk | kMsgIconInformation); }
void Stop(const char* text) { Box(text, kMsgOk | kMsgIconStop); }
// Any answer other than yes counts as a refusal.
bool AskYes(const char* text) { return Box(text, kMsgYesNo | kMsgIconQuestion) == kAnswerYes; }

// --- Settings image -----------------------------------------------------------

void ApplySettingsImage(const char* path)
{
    if (!AskYes(kTextImageQuestion)) {
        Inform(kTextImageCancelled);
        return;
    }
    // The image replaced stays in the backups, so that a package that
    // proves wrong can be undone.
    if (KeepSettingsFileBackup() != 0) {
        Stop(kTextImageBackupFailed);
        return;
    }
    // The loader takes the display fields with the same repairs as
    // vlmra.dat; a file that cannot be read changes nothing.
    if (LoadSettingsImageFile(path) != 0) {
        Stop(kTextImageReadFailed);
        return;
    }
    // Called before saving, so the loaded settings are shown even when the save then fails; they
    // are not taken back in that case.
    Call(s_hooks.showSettingsImage);
    // Two separate statements, so that the private settings are saved even if the first save
    // fails. Joining the calls with && would skip the second.
    const bool saved = SaveSettings() == 0;
    const bool privateSaved = SavePrivateSettings() == 0;
    if (saved && privateSaved)
        Inform(kTextImageApplied);
    else
        Stop(kTextImageSaveFailed);
}

// --- Groups ---------------------------------------------------------------------

void ApplyGroupFile(const char* path)
{
    // The simulator's parameter dialog holds the edit copy, which this
    // step overwrites.
    if (g_groupEditCopyInUse) {
        Stop(kTextGroupEditCopyInUse);
        return;
    }
    if (!AskYes(kTextGroupQuestion)) {
        Inform(kTextGroupCancelled);
        return;
    }
    if (!g_groupTable || !g_groupEditCopy) {
        Inform(kTextGroupLoadFailed);
        return;
    }
    // The edit copy serves as the snapshot of the groups before loading. The user's groups, and
    // after a failed save the whole table, are taken back from it.
    memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
    if (LoadGroupFile(path) != 0) {
        Inform(kTextGroupLoadFailed);
        return;
    }
    const size_t userGroupsBytes = sizeof(StockGroup) * (kGroupCount - kFirstUserGroup);
    // Puts the user's own groups back over those of the file, so that only the groups before
    // kFirstUserGroup come from it.
    memcpy(&g_groupTable->groups[kFirstUserGroup], &g_groupEditCopy->groups[kFirstUserGroup], userGroupsBytes);
    if (SaveGroups(true) != 0) {
        // The table in memory returns to its former state, so that the program does not go on with
        // groups that were not saved.
        memcpy(g_groupTable, g_groupEditCopy, sizeof(GroupTable));
        Stop(kTextGroupSaveFailed);
        return;
    }
    Call(s_hooks.showGroups);
    Inform(kTextGroupApplied);
}

// --- Trend lines ------------------------------------------------------------------

bool SameTrendLine(const TrendLineRecord& a, const TrendLineRecord& b)
{
    // Order state, lock and other attributes are left out: a line at the same place counts as a
    // duplicate even if those differ.
    return a.code == b.code && a.date1 == b.date1 && a.value1 == b.value1 && a.date2 == b.date2 &&
           a.value2 == b.value2 && a.paneKind == b.paneKind && a.period == b.period;
}

// Must cover the same fields as SameTrendLine. A field hashed but not compared could send equal
// lines to different slots, and the duplicate would be missed.
uint64_t HashTrendLine(const TrendLineRecord& line)
{
    return FieldHash{}
        .Add(line.code).Add(line.date1).Add(line.value1).Add(line.date2).Add(line.value2).Add(line.paneKind)
        .Add(line.period)
        .value;
}

// Closes the gaps in place and keeps the order. With own, supplied, own the third record moves to
// index 1, index 2 is cleared, count becomes 2 and 1 is returned. Record indices held elsewhere
// are no longer valid afterwards.
int32_t DropSuppliedTrendLines(TrendLineTable* table)
{
    int32_t kept = 0;
    for (int32_t k = 0; k < table->count; ++k) {
        if (table->records[k].fromDefault == 1) continue;
        if (kept != k) table->records[kept] = table->records[k];
        ++kept;
    }
    // Clears the slots behind the kept records, so that no old data remains beyond count.
    for (int32_t k = kept; k < table->count; ++k) memset(&table->records[k], 0, sizeof(TrendLineRecord));
    const int32_t removed = table->count - kept;
    table->count = kept;
    return removed;
}

// A line from a package never arrives armed: it could otherwise send a
// real order through the spreadsheet link when the price touches it. Its
// lock stays as the package's author set it.
void DisarmTrendLine(TrendLineRecord* line)
{
    line->orderState = 0;
    line->orderId = 0;
    line->hit = 0;
    line->newHit = 0;
    // The table's count of selected lines is taken from these flags, so a selection made by the
    // package's author must not come along.
    line->selected = 0;
}

void ReportTrendLineMerge(const PackageMergeCount& count)
{
    char text[260];
    // Only additions are counted in the text. Without any, a package of duplicates is told apart
    // from one that brought nothing; removed lines are not mentioned.
    if (count.added > 0)
        snprintf(text, sizeof text, kTextTrendLinesAdded, count.added);
    else
        snprintf(text, sizeof text, "%s", count.duplicates > 0 ? kTextTrendLinesAllDuplicate : kTextTrendLinesNone);
    Inform(text);
}

// The downloaded file as a cleaned table; null (after its box) when it
// cannot be read or is no sound table.
TrendLineBlock ReadDownloadedTrendLines(const char* path)
{
    TrendLineBlock table(static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable))));
    if (!table) {
        Stop(kTextOutOfMemory);
        return nullptr;
    }
    int64_t size = 0;
    char* bytes = LoadWholeFile(path, &size, true);
    // A file that could not be read gets -1, so the test below covers both failures with one
    // message.
    const int loaded = bytes ? LoadTrendLineImage(bytes, size, table.get()) : -1;
    FreeWholeFile(bytes);
    if (loaded != 0) {
        Stop(kTextTrendLineReadFailed);
        return nullptr;
    }
    FillDefaultTrendLineWidths(table.get());
    return table;
}

// --- Memos ------------------------------------------------------------------------------

bool SameMemo(const MemoRecord& a, const MemoRecord& b)
{
    // Bounded by the field's room, so a text that fills it without a terminating zero is not read
    // past its end.
    return a.code == b.code && a.paneKind == b.paneKind && a.period == b.period && a.anchorDate == b.anchorDate &&
           strncmp(a.text, b.text, kMemoTextBytes) == 0;
}

// The text as far as the comparison reads it: up to its end or its room.
uint64_t HashMemo(const MemoRecord& memo)
{
    // Bytes after the text's end are left out because strncmp does not see them either; leftovers
    // there would otherwise give equal memos different hashes.
    return FieldHash{}
        .Add(memo.code).Add(memo.paneKind).Add(memo.period).Add(memo.anchorDate)
        .Add(memo.text, strnlen(memo.text, kMemoTextBytes))
        .value;
}

void ReportMemoMerge(const PackageMergeCount& count)
{
    char first[260];
    char text[520];
    if (count.added > 0) {
        // The sentence about the added memos is built first and then placed inside the longer one
        // that also names the duplicates.
        snprintf(first, sizeof first, kTextMemosAdded, count.added);
        if (count.duplicates > 0)
            snprintf(text, sizeof text, kTextMemosAddedWithDuplicates, first, count.duplicates);
        else
            snprintf(text, sizeof text, "%s", first);
    } else {
        snprintf(text, sizeof text, "%s", count.duplicates > 0 ? kTextMemosAllDuplicate : kTextMemosNone);
    }
    Inform(text);
}

// The second word of a memo file: its record size.
bool HasMemoRecordSize(const char* bytes, int64_t size)
{
    // Two 32-bit words must be present before the second is read. memcpy takes it from the byte
    // buffer without relying on alignment.
    if (size < 8) return false;
    int32_t recordSize = 0;
    memcpy(&recordSize, bytes + 4, sizeof recordSize);
    return recordSize == kMemoRecordBytes || recordSize == kOldMemoRecordBytes;
}

// --- Checks of a whole package ---------------------------------------------------------

bool TrendLineFilePassesChecks(const char* path)
{
    // Loads into a table of its own that is thrown away, so the live lines are untouched and no
    // box appears. The merge reads the file again later.
    TrendLineBlock table(static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable))));
    int64_t size = 0;
    char* bytes = table ? LoadWholeFile(path, &size, true) : nullptr;
    const bool passes = bytes && LoadTrendLineImage(bytes, size, table.get()) == 0;
    FreeWholeFile(bytes);
    return passes;
}

// Runs the same header test and upgrade as MergeDownloadedMemos, then frees the result: a file
// that fails here would fail there too.
bool MemoFilePassesChecks(const char* path)
{
    int64_t size = 0;
    char* bytes = LoadWholeFile(path, &size, true);
    MemoTable* table = bytes && HasMemoRecordSize(bytes, size)
                           ? UpgradeMemoTable(bytes, size, MemoSettingsSizes(), true)
                           : nullptr;
    FreeWholeFile(bytes);
    FreeMemoTable(table);
    return table != nullptr;
}

// Returns a pointer into path, behind the last separator of either kind. Without a separator it is
// the whole path; a path that ends in one gives an empty name.
const char* FileNameOfPath(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    return name;
}

void RefusePackage(const char* path, SettingsFileFault fault)
{
    const char* reason = fault == SettingsFileFault::UnknownKind ? kTextPackageFileUnknownKind : kTextPackageFileFailsChecks;
    const char* name = FileNameOfPath(path);
    // The refusal goes into the communication log as well, so a trace remains once the box is
    // closed.
    WriteCommLog(kTextLabelSettingsPackage, kTextPackageCheckHost, 0, name, 0, 0, reason);
    char text[768];
    snprintf(text, sizeof text, kTextPackageRefused, name, reason);
    Stop(text);
}

}  // namespace

void SetSettingsApplyHooks(const SettingsApplyHooks& hooks) { s_hooks = hooks; }

bool ClassifySettingsFile(const char* path, SettingsFileInfo* info)
{
    // Clears the flags first, so that an early return leaves no kind set. Path and size are filled
    // in even when the kind stays unknown.
    memset(info, 0, sizeof *info);
    snprintf(info->path, sizeof info->path, "%s", path);
    const int64_t size = GetFileSizeByName(path);
    if (size < 0) return false;
    info->size = static_cast<uint32_t>(size);
    // The first three kinds are told by their exact size alone, without opening the file; whether
    // the content is sound is for CheckSettingsFile to find out.
    if (size == kSettingsImageFileBytes) {
        info->isSettingsImage = 1;
    } else if (size == kGroupFileBytes || size == kOldGroupFileBytes) {
        info->isGroupFile = 1;
    } else if (size == kTrendLinePackageBytes || size == kOldTrendLinePackageBytes) {
        info->isTrendLineFile = 1;
    } else {
        // Memo files vary in length with their number of records, so the record size in their
        // header has to identify them.
        int64_t read = 0;
        char* bytes = LoadWholeFile(path, &read, false);
        info->isMemoFile = bytes && HasMemoRecordSize(bytes, read) ? 1 : 0;
        FreeWholeFile(bytes);
    }
    return info->isSettingsImage || info->isGroupFile || info->isTrendLineFile || info->isMemoFile;
}

SettingsFileFault CheckSettingsFile(const char* path)
{
    SettingsFileInfo info;
    // A file that is missing or whose size cannot be read ends up here too, and is reported as of
    // unknown kind.
    if (!ClassifySettingsFile(path, &info)) return SettingsFileFault::UnknownKind;
    bool passes;
    if (info.isSettingsImage) passes = SettingsImageFilePassesChecks(path);
    else if (info.isGroupFile) passes = GroupFilePassesChecks(path);
    else if (info.isTrendLineFile) passes = TrendLineFilePassesChecks(path);
    else passes = MemoFilePassesChecks(path);
    return passes ? SettingsFileFault::None : SettingsFileFault::FailsChecks;
}

// The result tells whether the package passed its checks, not whether each step succeeded: a
// question answered with no or a failed save still ends in true. An empty package gives true as
// well.
bool ApplySettingsPackage(const char* const* paths, int count)
{
    MakeDataRootCurrent();
    for (int k = 0; k < count; ++k) {
        // All files are checked before any is applied. In a single loop a bad third file would be
        // found after the first two had already changed the settings.
        const SettingsFileFault fault = CheckSettingsFile(paths[k]);
        if (fault != SettingsFileFault::None) {
            RefusePackage(paths[k], fault);
            return false;
        }
    }
    // The paths are relative to the data root, which a file's step may leave.
    for (int k = 0; k < count; ++k) {
        MakeDataRootCurrent();
        ApplySettingsFile(paths[k]);
    }
    return true;
}

void ApplySettingsFile(const char* path)
{
    SettingsFileInfo info;
    if (ClassifySettingsFile(path, &info)) {
        if (info.isSettingsImage)
            ApplySettingsImage(info.path);
        else if (info.isGroupFile)
            ApplyGroupFile(info.path);
        else if (info.isTrendLineFile)
            MergeDownloadedTrendLines(info.path);
        else
            MergeDownloadedMemos(info.path);
    }
    // Called even when the file could not be classified and nothing was applied.
    Call(s_hooks.refreshFrame);
}

PackageMergeCount MergeTrendLineTables(TrendLineTable* live, const TrendLineTable& downloaded)
{
    PackageMergeCount count = {};
    // Supplied lines go before the index is built, so a package applied again counts its lines as
    // added, not as duplicates. With three own and two supplied lines, and a package of three of
    // which one equals an own line, the result is removed 2, duplicates 1, added 2.
    count.removed = DropSuppliedTrendLines(live);
    // Sized for the full table and not for the present count, because the lines added below enter
    // the index too.
    RecordIndex<TrendLineRecord> held(live->records, kMaxTrendLines, HashTrendLine, SameTrendLine);
    for (int32_t k = 0; k < live->count; ++k) held.Add(k);
    for (int32_t k = 0; k < downloaded.count && k < kMaxTrendLines; ++k) {
        // A copy, since the downloaded table is const and the line is changed before it is stored.
        TrendLineRecord line = downloaded.records[k];
        // Also finds repeats within the package, because each line taken over is added to the
        // index.
        if (held.Holds(line)) {
            ++count.duplicates;
            continue;
        }
        // Tested after the duplicate check, so a full table is reported only when a line that is
        // really new finds no room.
        if (live->count >= kMaxTrendLines) {
            count.limitReached = true;
            break;
        }
        DisarmTrendLine(&line);
        // Marks the line as supplied; the next merge removes it by this mark.
        line.fromDefault = 1;
        live->records[live->count] = line;
        // The record is stored before this call because Add hashes it from the table.
        held.Add(live->count++);
        ++count.added;
    }
    // Counted anew, since the dropped lines may have included selected ones.
    live->selectedCount = CountSelectedTrendLines(*live);
    return count;
}

void MergeDownloadedTrendLines(const char* path)
{
    TrendLineBlock downloaded = ReadDownloadedTrendLines(path);
    if (!downloaded) return;
    if (!g_trendLines) {
        Stop(kTextTrendLineReadFailed);
        return;
    }
    // The live table as it was, put back when the merge cannot be saved.
    TrendLineBlock before(static_cast<TrendLineTable*>(malloc(sizeof(TrendLineTable))));
    if (!before) {
        Stop(kTextOutOfMemory);
        return;
    }
    memcpy(before.get(), g_trendLines, sizeof(TrendLineTable));
    const PackageMergeCount count = MergeTrendLineTables(g_trendLines, *downloaded);
    // The merge may have moved or removed the selected record, so its old index could name another
    // line.
    g_selectedTrendLine = -1;
    if (count.limitReached) Stop(kTextTrendLineLimit);
    // Removals count as well: a package that adds nothing can still have dropped the earlier
    // supplied lines, and that has to be saved.
    const bool changed = count.added > 0 || count.removed > 0;
    if (changed && SaveTrendLines() != 0) {
        memcpy(g_trendLines, before.get(), sizeof(TrendLineTable));
        Stop(kTextTrendLineSaveFailed);
    } else {
        if (changed) Call(s_hooks.redrawAllCharts);
        ReportTrendLineMerge(count);
    }
    // Runs after a successful and a failed save alike, since the table was rewritten in both
    // cases.
    Call(g_trendLineHooks.fillAutoOrderList);
}

// Builds a new table and leaves both inputs as they are, so the caller can still drop the result.
// The caller owns what is returned; null means too many memos or no memory.
MemoTable* MergeMemoTables(const MemoTable& live, const MemoTable& downloaded, PackageMergeCount* count)
{
    *count = {};
    const MemoRecord* liveRecords = MemoRecords(&live);
    int32_t kept = 0;
    for (int32_t k = 0; k < live.count; ++k) kept += liveRecords[k].fromDefault == 1 ? 0 : 1;
    // Added in 64 bits so that the sum cannot overflow. Duplicates are not known yet and count in
    // full: 10 kept and 5 downloaded reserve 15 places even if 3 of them later prove to be
    // duplicates and 12 are used.
    if (static_cast<int64_t>(kept) + downloaded.count > kMaxMemoCount) return nullptr;
    MemoTable* merged = AllocateMemoTable(kept + downloaded.count);
    if (!merged) return nullptr;
    // The header's other values come from the live table; count and record size are set at the
    // end.
    memcpy(merged, &live, kMemoHeaderBytes);
    MemoRecord* records = MemoRecords(merged);
    int32_t held = 0;
    for (int32_t k = 0; k < live.count; ++k)
        if (liveRecords[k].fromDefault != 1) records[held++] = liveRecords[k];
    count->removed = live.count - held;
    RecordIndex<MemoRecord> index(records, kept + downloaded.count, HashMemo, SameMemo);
    for (int32_t k = 0; k < held; ++k) index.Add(k);
    const MemoRecord* incoming = MemoRecords(&downloaded);
    for (int32_t k = 0; k < downloaded.count; ++k) {
        if (index.Holds(incoming[k])) {
            ++count->duplicates;
            continue;
        }
        // Incoming memos follow the kept ones without gaps. The memo must be complete in its place
        // before index.Add reads it there.
        MemoRecord& memo = records[held];
        memo = incoming[k];
        memo.fromDefault = 1;
        memo.selected = 0;
        index.Add(held++);
        ++count->added;
    }
    merged->count = held;
    merged->recordSize = kMemoRecordBytes;
    return merged;
}

void MergeDownloadedMemos(const char* path)
{
    int64_t size = 0;
    char* bytes = LoadWholeFile(path, &size, false);
    if (!bytes) {
        Stop(kTextMemoReadFailed);
        return;
    }
    // Checked apart from the upgrade so that a file of another kind gets its own message.
    if (!HasMemoRecordSize(bytes, size)) {
        FreeWholeFile(bytes);
        Stop(kTextMemoInvalid);
        return;
    }
    // The count must be what the file holds; a table that claims more (or
    // less) is refused whole.
    MemoTable* downloaded = UpgradeMemoTable(bytes, size, MemoSettingsSizes(), true);
    FreeWholeFile(bytes);
    if (!downloaded) {
        Stop(kTextMemoReadFailed);
        return;
    }
    PackageMergeCount count = {};
    // Without a live memo table there is nothing to merge into, and the same box appears as for a
    // failed merge.
    MemoTable* merged = g_memoTable ? MergeMemoTables(*g_memoTable, *downloaded, &count) : nullptr;
    FreeMemoTable(downloaded);
    if (!merged) {
        Box(kTextMemoNoRoom, kMsgOk);
        return;
    }
    // Nothing changed, so the live table stays, no file is written, and undo and selection are
    // kept.
    if (count.added == 0 && count.removed == 0) {
        FreeMemoTable(merged);
        ReportMemoMerge(count);
        return;
    }
    MemoTable* before = g_memoTable;
    // SaveMemoFile takes no table, so the merged one is put in place before the call. The old one
    // is kept until the save succeeds and is put back if it fails.
    g_memoTable = merged;
    if (SaveMemoFile() != 0) {
        g_memoTable = before;
        FreeMemoTable(merged);
        Stop(kTextDownloadedMemosNotSaved);
        return;
    }
    FreeMemoTable(before);
    // Freeing the old table and closing the gaps of removed memos makes earlier positions
    // meaningless, so undo and selection start afresh before the charts are redrawn.
    ClearMemoUndo();
    SelectMemo(-1);
    Call(s_hooks.redrawAllCharts);
    ReportMemoMerge(count);
}
