/*
 * Puts an unusable table file out of the way by renaming it to a time-stamped name, and words the
 * message saying where it went. The error and name from the move are what the message function
 * expects as keepError and kept.
 */
#include "stockdb/DamagedTableFile.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/DamagedTableFileTexts.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxCopiesPerSecond = 99;
constexpr size_t kStemBytes = 64;

// The file's name without its extension.
void StemOf(const char* file, char (&stem)[kStemBytes])
{
    snprintf(stem, sizeof stem, "%s", file);
    if (char* dot = strrchr(stem, '.')) *dot = 0;
}

}  // namespace

int32_t MoveDamagedFileAside(const char* file, char* kept, size_t size)
{
    char stem[kStemBytes];
    StemOf(file, stem);
    // Read once, so every name tried carries the same second and differs only in its suffix.
    const LocalTime now = PlatformGetLocalTime();
    int32_t error = kErrorAlreadyExists;
    for (int copy = 1; copy <= kMaxCopiesPerSecond; ++copy) {
        char suffix[8] = "";
        if (copy > 1) snprintf(suffix, sizeof suffix, "_%d", copy);
        snprintf(kept, size, "%s_damaged_%04d%02d%02d_%02d%02d%02d%s.dat", stem, now.year, now.month, now.day, now.hour,
                 now.minute, now.second, suffix);
        error = PlatformRenameFile(file, kept);
        // Only a taken name leads to another try, first without suffix, then "_2", "_3" and so on.
        // Success or a different error ends the loop.
        if (error != kErrorAlreadyExists && error != kErrorFileExists) break;
    }
    return error;
}

void TellDamagedFileFallBack(const char* head, const char* file, int32_t keepError, const char* kept)
{
    char text[1024];
    snprintf(text, sizeof text, "%s", head);
    // snprintf terminates even a cut head, so used is at most 1023 and the remaining size never
    // reaches zero.
    const size_t used = strlen(text);
    if (keepError == 0) snprintf(text + used, sizeof text - used, kTextDamagedFileKept, kept);
    else snprintf(text + used, sizeof text - used, kTextDamagedFileNotKept, static_cast<int>(keepError), file);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}
