/*
 * Keeps one session-wide list of daily files that were read with a fault, and uses it both to hold
 * back writes and to word the message to the user. A note goes into the arrays under s_lock; the
 * write check searches them by stock code, and a release sets a flag while the note itself stays.
 * Telling copies a batch out under the lock, then formats and shows it with the lock free, so
 * readers can go on noting while the box is open.
 */
#include "stockdb/DailyFileDamage.h"

#include "platform/FileErrors.h"
#include "platform/Ui.h"
#include "stockdb/DailyFileDamageTexts.h"
#include "stockdb/Limits.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// Files named in one message; the rest are counted.
constexpr int kFilesNamedPerMessage = 10;
constexpr size_t kMessageBytes = 4096;   // ten lines of a few hundred bytes, and the head and foot

// Every file noted in this session, in the order found; those from index
// s_told on have not been told yet. One entry per stock is room enough.
std::mutex s_lock;
// s_noted and s_released share one index, and only entries below s_notedCount mean anything.
// s_told lies between 0 and s_notedCount.
DailyFileDamage s_noted[kMaxStocks];
bool s_released[kMaxStocks];   // the note's file may be written again
int s_notedCount = 0;
int s_told = 0;
// Mirrors s_notedCount - s_told so that the count can be polled without the lock. It is stored
// only while s_lock is held, which keeps it in step with the two.
std::atomic<int> s_untold{0};

// The caller holds s_lock. Neither this nor IsNotedLocked takes it, because a std::mutex must not
// be locked twice by one thread.
int NoteIndexLocked(PackedStockCode code)
{
    for (int i = 0; i < s_notedCount; ++i)
        if (s_noted[i].code == code) return i;
    return -1;
}

bool IsNotedLocked(PackedStockCode code) { return NoteIndexLocked(code) >= 0; }

// Every bar such a file holds was read: its rewrite keeps them all.
bool IsMendable(DailyFileFault fault)
{
    return fault == DailyFileFault::CutShort || fault == DailyFileFault::CountBeyondBars;
}

// Takes the untold notes for one message; false when there are none.
bool TakeUntold(DailyFileDamage* out, int* count, int* more)
{
    std::lock_guard<std::mutex> hold(s_lock);
    const int untold = s_notedCount - s_told;
    if (untold <= 0) return false;
    *count = untold < kFilesNamedPerMessage ? untold : kFilesNamedPerMessage;
    *more = untold - *count;
    for (int i = 0; i < *count; ++i) out[i] = s_noted[s_told + i];
    // Moves past all untold notes, not just those copied. With 23 untold, 10 are named, more is
    // 13, and those 13 are not named by a later message either.
    s_told = s_notedCount;
    s_untold.store(0);
    return true;
}

// The message is built in one fixed buffer; a text that does not fit is
// cut, never overrun.
struct MessageText {
    char bytes[kMessageBytes];
    size_t used;
};

void Append(MessageText* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(MessageText* text, const char* format, ...)
{
    // One byte stays reserved for the terminator, so a full buffer (used 4095 of 4096) takes no
    // more text.
    if (text->used + 1 >= sizeof text->bytes) return;
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(text->bytes + text->used, sizeof text->bytes - text->used, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what fitted. With used at
    // 4000 and 200 returned, the sum 4200 is held to 4095; otherwise the next size subtraction
    // would wrap around.
    if (written > 0) text->used = std::min(text->used + static_cast<size_t>(written), sizeof text->bytes - 1);
}

void AppendFault(MessageText* text, const DailyFileDamage& damage)
{
    const PackedDate last = damage.lastDate;
    switch (damage.fault) {
    case DailyFileFault::CountBeyondCapacity:
        Append(text, kTextDamageCountBeyondCapacity, damage.countInFile, kMaxDailyBars);
        break;
    case DailyFileFault::CountBeyondBars:
        Append(text, kTextDamageCountBeyondBars, damage.countInFile, damage.barsUsed, DateYear(last), DateMonth(last),
               DateDay(last));
        break;
    case DailyFileFault::CutShort:
        // Without a whole bar there is no last date to print, so a text without numbers is used.
        if (damage.barsUsed > 0)
            Append(text, kTextDamageCutShort, damage.barsUsed, DateYear(last), DateMonth(last), DateDay(last));
        else
            Append(text, "%s", kTextDamageCutBeforeBars);
        break;
    case DailyFileFault::TooLarge: Append(text, kTextDamageTooLarge, kMaxDailyBars); break;
    case DailyFileFault::Unreadable: {
        char why[256];
        DescribeFileError(damage.error, why, sizeof why);
        Append(text, kTextDamageUnreadable, why);
        break;
    }
    case DailyFileFault::None: break;
    }
}

void AppendFileLine(MessageText* text, const DailyFileDamage& damage)
{
    char code[5];
    StockCodeToBuffer(damage.code, code);
    Append(text, "\n");
    Append(text, kTextDamagedFileLine, code, code, GetStockNameByCode(damage.code));
    AppendFault(text, damage);
}

}  // namespace

void NoteDamagedDailyFile(const DailyFileDamage& damage)
{
    if (damage.fault == DailyFileFault::None) return;
    std::lock_guard<std::mutex> hold(s_lock);
    // The first note of a stock stands: a later fault neither replaces it nor counts as untold.
    // The bound keeps both arrays from being overrun.
    if (IsNotedLocked(damage.code) || s_notedCount >= kMaxStocks) return;
    // Set explicitly because ForgetDamagedDailyFiles resets only the counters and leaves old flags
    // in the slots.
    s_released[s_notedCount] = false;
    s_noted[s_notedCount++] = damage;
    s_untold.store(s_notedCount - s_told);
}

bool IsDailyFileNotedDamaged(PackedStockCode code)
{
    std::lock_guard<std::mutex> hold(s_lock);
    return IsNotedLocked(code);
}

bool IsDailyFileWriteHeld(PackedStockCode code)
{
    std::lock_guard<std::mutex> hold(s_lock);
    const int index = NoteIndexLocked(code);
    return index >= 0 && !s_released[index];
}

int ReleaseShortDailyFilesForMending(PackedStockCode code)
{
    std::lock_guard<std::mutex> hold(s_lock);
    int released = 0;
    for (int i = 0; i < s_notedCount; ++i) {
        // Code 0 matches every stock. Notes already released are passed over, so the result counts
        // only those newly released by this call.
        if ((code != 0 && s_noted[i].code != code) || s_released[i] || !IsMendable(s_noted[i].fault)) continue;
        s_released[i] = true;
        ++released;
    }
    return released;
}

int CountUntoldDamagedDailyFiles() { return s_untold.load(); }

void TellDamagedDailyFiles()
{
    DailyFileDamage files[kFilesNamedPerMessage];
    int count = 0, more = 0;
    // The notes count as told from here on, before the box appears. One noted while it is open
    // waits for the next call.
    if (!TakeUntold(files, &count, &more)) return;
    MessageText text = {};
    Append(&text, "%s\n", kTextDamagedFilesHead);
    for (int i = 0; i < count; ++i) AppendFileLine(&text, files[i]);
    if (more > 0) {
        Append(&text, "\n");
        Append(&text, kTextDamagedFilesMore, more);
    }
    // The unnamed files count too when choosing between the plural and the singular foot.
    Append(&text, "\n\n%s%s", count + more > 1 ? kTextDamagedFilesFoot : kTextDamagedFileFoot, kTextDamagedFilesMend);
    ShowMessageText(GetMainWindowRef(), text.bytes, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

void ForgetDamagedDailyFiles()
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_notedCount = 0;
    s_told = 0;
    s_untold.store(0);
}
