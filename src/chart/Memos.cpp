#include "chart/Memos.h"

#include "chart/MemosTexts.h"
#include "chart/Palette.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/RecordChecks.h"
#include "stockdb/RotatingBackups.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

MemoTable* g_memoTable = nullptr;

namespace {

constexpr int32_t kNewPresetSizes[kMemoPresets] = {8, 16, 24};
constexpr int32_t kNewPresetSpacings[kMemoPresets] = {0, 6, 8};
// Pairs 1 and 2 of a converted old record.
constexpr int32_t kConvertedSize1 = 8, kConvertedSize2 = 32;
constexpr int32_t kConvertedSpacing1 = 0, kConvertedSpacing2 = 8;
// Set when an unusable memo.dat could not be moved aside: no save may
// write over it in this run.
bool s_saveRefused = false;

MemoRecord s_undoMemo;
bool s_undoHeld = false;

// The old record's fields by offset; the first 48 bytes are the new layout's.
constexpr size_t kOldTextOffset = 48;
constexpr size_t kOldColourOffset = 304;
constexpr size_t kOldCustomOffset = 308;
constexpr size_t kOldSizeOffset = 312;
constexpr size_t kOldSpacingOffset = 314;
constexpr size_t kOldArrowOffset = 344;
constexpr size_t kCommonFieldBytes = offsetof(MemoRecord, text);
static_assert(kCommonFieldBytes == kOldTextOffset);

int32_t ReadI32(const uint8_t* at)
{
    int32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

int16_t ReadI16(const uint8_t* at)
{
    int16_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

bool IsCp932LeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A text field as a file gave it: zero-terminated within its room, never
// ending in half a character.
void TerminateText(char* text, int32_t room) { CutCp932Text(text, room - 1); }

void ConvertOldRecord(const uint8_t* old, MemoRecord* out, const MemoSizeDefaults& defaults)
{
    memcpy(out, old, kCommonFieldBytes);
    memcpy(out->text, old + kOldTextOffset, kOldMemoTextBytes);
    TerminateText(out->text, kOldMemoTextBytes);
    out->colour = ReadI32(old + kOldColourOffset);
    const int32_t custom = ReadI32(old + kOldCustomOffset);
    if (custom == 0 || custom == 1) {
        out->customSize = custom;
        out->size[0] = ReadI16(old + kOldSizeOffset);
        out->spacing[0] = ReadI16(old + kOldSpacingOffset);
    } else {
        out->customSize = 0;
        out->size[0] = defaults.size;
        out->spacing[0] = defaults.spacing;
    }
    out->arrowHidden = ReadI32(old + kOldArrowOffset);
    out->preset = 0;
    out->size[1] = kConvertedSize1;
    out->size[2] = kConvertedSize2;
    out->spacing[1] = kConvertedSpacing1;
    out->spacing[2] = kConvertedSpacing2;
}

// The record count of an image of either form, or -1 when the image is no
// memo file: the size must be exactly that of its count.
int32_t ImageCount(const uint8_t* bytes, int64_t size, int32_t* recordSize)
{
    if (size < kOldMemoHeaderBytes) return -1;
    const int32_t count = ReadI32(bytes);
    *recordSize = ReadI32(bytes + 4);
    if (count < 0 || count > kMaxMemoCount) return -1;
    if (*recordSize == kMemoRecordBytes && size == MemoFileBytes(count)) return count;
    if (*recordSize == kOldMemoRecordBytes && size == OldMemoFileBytes(count)) return count;
    return -1;
}

void ConvertNumericCodes(MemoTable* table)
{
    MemoRecord* records = MemoRecords(table);
    if (table->count < 1 || !IsOldNumericCode(records[0].code)) return;
    for (int32_t i = 0; i < table->count; ++i) records[i].code = NumberToStockCode(records[i].code);
}

// Every text of the image ends within its field; the fields are checked
// before anything is cut to its room.
bool AreImageTextsTerminated(const uint8_t* bytes, int32_t count, int32_t recordSize)
{
    const bool current = recordSize == kMemoRecordBytes;
    const int64_t headerBytes = current ? kMemoHeaderBytes : kOldMemoHeaderBytes;
    const size_t textBytes = current ? kMemoTextBytes : kOldMemoTextBytes;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = bytes + headerBytes + int64_t{recordSize} * i;
        if (!IsTerminatedText(reinterpret_cast<const char*>(record + kOldTextOffset), textBytes)) return false;
    }
    return true;
}

bool AreMemoRecordsValid(const MemoTable& table)
{
    const MemoRecord* records = MemoRecords(&table);
    for (int32_t i = 0; i < table.count; ++i)
        if (!IsValidMemoRecord(records[i])) return false;
    return true;
}

// The table from one file, or null (*readWhole tells whether the file was
// there and read).
MemoTable* LoadMemoImageFile(const char* path, const MemoSizeDefaults& defaults, bool fromDefault, bool* readWhole)
{
    int64_t size = 0;
    char* bytes = LoadWholeFile(path, &size, true);
    *readWhole = bytes != nullptr;
    if (!bytes) return nullptr;
    MemoTable* table = UpgradeMemoTable(bytes, size, defaults, fromDefault);
    FreeWholeFile(bytes);
    return table;
}

// Grows the live table so that it has room for one more record after the
// append; the old block is kept when memory is short.
bool GrowMemoTable()
{
    if (!g_memoTable || g_memoTable->count >= kMaxMemoCount) return false;
    MemoTable* grown = AllocateMemoTable(g_memoTable->count + 1);
    if (!grown) return false;
    memcpy(grown, g_memoTable, static_cast<size_t>(MemoFileBytes(g_memoTable->count)));
    FreeMemoTable(g_memoTable);
    g_memoTable = grown;
    return true;
}

bool IsPairValid(int32_t size, int32_t spacing)
{
    return size >= kMemoMinSize && size <= kMemoMaxSize && spacing >= kMemoMinSpacing && spacing <= kMemoMaxSpacing;
}

MemoSizeDefaults TablePreset(const MemoTable& table, int preset)
{
    return MemoSizeDefaults{table.presetSize[preset], table.presetSpacing[preset]};
}

struct BackupLoad {
    MemoSizeDefaults settings;
    MemoTable* table;
};

// A backup the loader would take; the rotation never moves one that is not.
bool MemoBackupPassesChecks(const char* path, void*)
{
    bool readWhole = false;
    MemoTable* table = LoadMemoImageFile(path, MemoSettingsSizes(), false, &readWhole);
    FreeMemoTable(table);
    return table != nullptr;
}

bool LoadMemoBackup(const char* path, void* context)
{
    auto* load = static_cast<BackupLoad*>(context);
    bool readWhole = false;
    load->table = LoadMemoImageFile(path, load->settings, false, &readWhole);
    return load->table != nullptr;
}

// The newest backup that loads, else the shipped default file; null when
// neither does (the source is then left to the caller).
MemoTable* LoadMemoFallBack(const MemoSizeDefaults& settings, MemoLoadSource* source)
{
    BackupLoad load = {settings, nullptr};
    const int backup = LoadNewestTableBackup(kMemoBackupStem, LoadMemoBackup, &load);
    if (backup > 0) {
        *source = static_cast<MemoLoadSource>(static_cast<int>(MemoLoadSource::MainFile) + backup);
        return load.table;
    }
    bool readWhole = false;
    MemoTable* table = LoadMemoImageFile(kMemoDefaultFile, settings, true, &readWhole);
    if (table) *source = MemoLoadSource::DefaultFile;
    return table;
}

void TellAboutFallBack(const MemoLoadReport& report)
{
    char head[512];
    switch (report.source) {
    case MemoLoadSource::Backup1:
    case MemoLoadSource::Backup2:
    case MemoLoadSource::Backup3:
        snprintf(head, sizeof head, kTextMemosFromBackup, static_cast<int>(report.source));
        break;
    case MemoLoadSource::DefaultFile: snprintf(head, sizeof head, "%s", kTextMemosFromDefault); break;
    default: snprintf(head, sizeof head, "%s", kTextMemosEmpty); break;
    }
    TellDamagedFileFallBack(head, kMemoFile, report.keepError, report.keptName);
}

}  // namespace

// ---------------------------------------------------------------------------
// Blocks.

MemoSizeDefaults MemoSettingsSizes() { return MemoSizeDefaults{g_settings.memoTextSize, g_settings.memoLineSpacing}; }

MemoTable* AllocateMemoTable(int32_t count)
{
    if (count < 0 || count > kMaxMemoCount) return nullptr;
    // Room for one more record, so that a new memo is written in place.
    MemoTable* table = static_cast<MemoTable*>(calloc(1, static_cast<size_t>(MemoFileBytes(count + 1))));
    if (!table) return nullptr;
    table->count = count;
    table->recordSize = kMemoRecordBytes;
    for (int p = 0; p < kMemoPresets; ++p) {
        table->presetSize[p] = kNewPresetSizes[p];
        table->presetSpacing[p] = kNewPresetSpacings[p];
    }
    return table;
}

void FreeMemoTable(MemoTable* table) { free(table); }

bool IsValidMemoRecord(const MemoRecord& memo)
{
    return IsStoredStockCode(memo.code) && IsWithin(memo.paneKind, 0, kPaneKindCount - 1) &&
           IsWithin(memo.period, 0, kMaxMemoPeriod) && IsStoredDateOrNone(memo.anchorDate) &&
           IsStoredFlag(memo.selected) && IsTerminatedText(memo.text, sizeof memo.text) &&
           IsWithin(memo.colour, 0, kNamedColorCount - 1) && IsStoredFlag(memo.arrowHidden) &&
           IsStoredFlag(memo.customSize) && IsWithin(memo.preset, 0, kMemoPresets - 1) && IsStoredFlag(memo.fromDefault);
}

MemoTable* UpgradeMemoTable(const void* image, int64_t size, const MemoSizeDefaults& defaults, bool fromDefault)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    int32_t recordSize = 0;
    const int32_t count = bytes ? ImageCount(bytes, size, &recordSize) : -1;
    if (count < 0 || !AreImageTextsTerminated(bytes, count, recordSize)) return nullptr;
    MemoTable* table = AllocateMemoTable(count);
    if (!table) return nullptr;
    MemoRecord* records = MemoRecords(table);
    if (recordSize == kMemoRecordBytes) {
        memcpy(table, bytes, static_cast<size_t>(size));
        for (int32_t i = 0; i < count; ++i) TerminateText(records[i].text, kMemoTextBytes);
    } else {
        table->recordSize = kMemoRecordBytes;
        for (int32_t i = 0; i < count; ++i)
            ConvertOldRecord(bytes + kOldMemoHeaderBytes + int64_t{kOldMemoRecordBytes} * i, &records[i], defaults);
    }
    if (fromDefault)
        for (int32_t i = 0; i < count; ++i) records[i].fromDefault = 1;
    ConvertNumericCodes(table);
    // A file of the right size whose records are not memos is damaged as a whole.
    if (!AreMemoRecordsValid(*table)) {
        FreeMemoTable(table);
        return nullptr;
    }
    return table;
}

// ---------------------------------------------------------------------------
// File.

MemoLoadReport LoadMemoFileReporting()
{
    MemoLoadReport report = {};
    s_saveRefused = false;
    MakeDataRootCurrent();
    const MemoSizeDefaults settings = MemoSettingsSizes();
    bool readWhole = false;
    MemoTable* table = LoadMemoImageFile(kMemoFile, settings, false, &readWhole);
    const bool damaged = readWhole && !table;
    if (damaged) {
        report.keepError = MoveDamagedFileAside(kMemoFile, report.keptName, sizeof report.keptName);
        report.damagedSetAside = report.keepError == 0;
        s_saveRefused = !report.damagedSetAside;
    }
    if (!table) table = LoadMemoFallBack(settings, &report.source);
    FreeMemoTable(g_memoTable);
    g_memoTable = table;
    if (!table) {
        g_memoTable = AllocateMemoTable(0);
        // The empty table reaches memo.dat with the next save: a start that
        // ends early (a data folder without its base files) writes nothing.
        report.source = g_memoTable ? MemoLoadSource::Empty : MemoLoadSource::OutOfMemory;
    }
    if (damaged) TellAboutFallBack(report);
    return report;
}

bool LoadMemoFile() { return LoadMemoFileReporting().source != MemoLoadSource::OutOfMemory; }

int32_t SaveMemoFile() { return SaveMemoFileAndBackups().file; }

TableSaveOutcome SaveMemoFileAndBackups()
{
    if (!g_memoTable) return {kNothingSaved, 0};
    MakeDataRootCurrent();
    // An unusable memo.dat that could not be moved aside is not written over.
    if (s_saveRefused) return {kErrorAlreadyExists, 0};
    MemoTable* table = g_memoTable;
    table->recordSize = kMemoRecordBytes;
    MemoRecord* records = MemoRecords(table);
    for (int32_t i = 0; i < table->count; ++i) memset(records[i].reserved, 0, sizeof records[i].reserved);
    const int64_t bytes = MemoFileBytes(table->count);
    const int32_t error = WriteWholeFile(kMemoFile, table, bytes);
    // A failed write leaves memo.dat as it was; the backups stay as well.
    if (error != 0) return {error, 0};
    // Only a table the loader would take again goes into the backups.
    if (!AreMemoRecordsValid(*table)) return {0, 0};
    return {0, RotateTableBackups(kMemoBackupStem, table, bytes, MemoBackupPassesChecks, nullptr)};
}

// ---------------------------------------------------------------------------
// Operations.

int32_t AppendMemo(const MemoRecord* record, int32_t sourceIndex)
{
    if (!g_memoTable) return -1;
    MemoRecord memo;
    if (record) {
        memo = *record;
    } else {
        if (sourceIndex < 0 || sourceIndex >= g_memoTable->count) return -1;
        memo = MemoRecords(g_memoTable)[sourceIndex];
    }
    // Copied before growing: the source record moves with the block.
    if (!GrowMemoTable()) return -1;
    memo.fromDefault = 0;
    const int32_t index = g_memoTable->count;
    MemoRecords(g_memoTable)[index] = memo;
    g_memoTable->count = index + 1;
    SelectMemo(index);
    return index;
}

void SelectMemo(int32_t index)
{
    if (!g_memoTable) return;
    MemoRecord* records = MemoRecords(g_memoTable);
    for (int32_t i = 0; i < g_memoTable->count; ++i) records[i].selected = i == index ? 1 : 0;
}

int32_t FirstSelectedMemo()
{
    if (!g_memoTable) return -1;
    const MemoRecord* records = MemoRecords(g_memoTable);
    for (int32_t i = 0; i < g_memoTable->count; ++i)
        if (records[i].selected) return i;
    return -1;
}

bool IsAnyMemoSelected() { return FirstSelectedMemo() >= 0; }

int32_t DeleteSelectedMemos()
{
    if (!g_memoTable) return 0;
    MemoRecord* records = MemoRecords(g_memoTable);
    // One pass that keeps the unselected records in order: the record that
    // moves into a freed place is looked at like every other.
    int32_t kept = 0;
    for (int32_t i = 0; i < g_memoTable->count; ++i) {
        if (records[i].selected) {
            s_undoMemo = records[i];
            s_undoHeld = true;
            continue;
        }
        if (kept != i) records[kept] = records[i];
        ++kept;
    }
    const int32_t removed = g_memoTable->count - kept;
    if (removed > 0) memset(&records[kept], 0, sizeof(MemoRecord) * static_cast<size_t>(removed));
    g_memoTable->count = kept;
    return removed;
}

void ClearMemoUndo() { s_undoHeld = false; }
bool HasMemoUndo() { return s_undoHeld; }

bool UndoMemoDeletion()
{
    if (!s_undoHeld) return false;
    const int32_t fromDefault = s_undoMemo.fromDefault;
    if (AppendMemo(&s_undoMemo, -1) < 0) return false;
    // The restored memo is the one that was deleted, default mark and all.
    MemoRecords(g_memoTable)[g_memoTable->count - 1].fromDefault = fromDefault;
    s_undoHeld = false;
    return true;
}

void RepairMemoSizes(MemoRecord* memo, const MemoTable& table, const MemoSizeDefaults& defaults)
{
    for (int p = 0; p < kMemoPresets; ++p) {
        if (IsPairValid(memo->size[p], memo->spacing[p])) continue;
        const MemoSizeDefaults fallback = p == 0 ? defaults : TablePreset(table, p);
        memo->size[p] = fallback.size;
        memo->spacing[p] = fallback.spacing;
    }
}

void CustomMemoSize(const MemoRecord& memo, const MemoTable& table, const MemoSizeDefaults& defaults,
                    int32_t* size, int32_t* spacing)
{
    MemoRecord repaired = memo;
    RepairMemoSizes(&repaired, table, defaults);
    const int preset = std::clamp(repaired.preset, 0, kMemoPresets - 1);
    *size = std::clamp(repaired.size[preset], kMemoMinSize, kMemoMaxSize);
    *spacing = std::clamp(repaired.spacing[preset], kMemoMinSpacing, kMemoMaxSpacing);
}

void ApplyMemoFontPreset(int preset, const MemoSizeDefaults& defaults)
{
    if (!g_memoTable) return;
    MemoRecord* records = MemoRecords(g_memoTable);
    for (int32_t i = 0; i < g_memoTable->count; ++i) {
        MemoRecord& memo = records[i];
        if (!memo.selected) continue;
        memo.preset = std::clamp(preset, 0, kMemoPresets - 1);
        if (memo.customSize == 0) {
            memo.customSize = 1;
            RepairMemoSizes(&memo, *g_memoTable, defaults);
        }
        memo.size[memo.preset] = std::clamp(memo.size[memo.preset], kMemoMinSize, kMemoMaxSize);
        memo.spacing[memo.preset] = std::clamp(memo.spacing[memo.preset], kMemoMinSpacing, kMemoMaxSpacing);
    }
}

void ClearMemoFontPreset()
{
    if (!g_memoTable) return;
    MemoRecord* records = MemoRecords(g_memoTable);
    for (int32_t i = 0; i < g_memoTable->count; ++i)
        if (records[i].selected) records[i].customSize = 0;
}

int32_t MemoColourIndex(const MemoRecord& memo)
{
    return memo.colour >= 0 && memo.colour < kNamedColorCount ? memo.colour : 0;
}

// ---------------------------------------------------------------------------
// Text.

int32_t CutCp932Text(char* text, int32_t limit)
{
    // Reads no byte past text[limit], so the text need not be terminated.
    int32_t at = 0;
    while (at < limit && text[at]) {
        const bool lead = IsCp932LeadByte(static_cast<uint8_t>(text[at]));
        if (lead && (at + 1 >= limit || !text[at + 1])) break;   // its second byte would be cut
        at += lead ? 2 : 1;
    }
    text[at] = 0;
    return at;
}

bool FormatMemoCounter(int32_t textBytes, char* out, size_t outSize)
{
    const int32_t left = kMemoTextLimit - textBytes;
    snprintf(out, outSize, kTextMemoCounter, textBytes, left);
    return left < 0;
}
