/*
 * Clears away the temporary files that interrupted whole-file writes leave behind. The sweep lists
 * the data root and its table folders one after another, and a callback deletes the files with the
 * temporary suffix and adds up the outcome in one shared result. The start-up step turns that
 * result into at most one message. It must run before any write is under way, since a temporary
 * file in use looks the same as an abandoned one.
 */
#include "stockdb/UnfinishedWrites.h"

#include "platform/FileErrors.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/Limits.h"
#include "stockdb/UnfinishedWritesTexts.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>

const char* const kUnfinishedWriteFolderNames[kUnfinishedWriteFolders] = {"", "BACKUP", "DAY", "BASEDATA"};

namespace {

struct SweepWalk {
    const char* folder;       // relative to the data root ("" the root)
    const char* folderPath;   // as the system is given it
    UnfinishedWriteSweep* sweep;
};

bool EndsWithSuffix(const char* name)
{
    const size_t length = strlen(name), suffix = strlen(kUnfinishedWriteSuffix);
    // The name must be longer than the suffix, which also keeps the subtraction from going below
    // zero.
    return length > suffix && strcmp(name + length - suffix, kUnfinishedWriteSuffix) == 0;
}

bool RemoveIfUnfinished(const char* name, bool isFolder, void* context)
{
    if (isFolder || !EndsWithSuffix(name)) return true;
    SweepWalk* walk = static_cast<SweepWalk*>(context);
    char path[kMaxPathBytes * 4];
    if (!JoinPath(path, sizeof path, walk->folderPath, name)) return true;
    const int32_t error = PlatformDeleteFile(path);
    UnfinishedWriteSweep* sweep = walk->sweep;
    if (error == 0) {
        ++sweep->removed;
        return true;
    }
    // All failures are counted, but only the first leaves its name and error code for the message.
    if (sweep->kept++ == 0) {
        if (walk->folder[0]) snprintf(sweep->firstKept, sizeof sweep->firstKept, "%s\\%s", walk->folder, name);
        else snprintf(sweep->firstKept, sizeof sweep->firstKept, "%s", name);
        sweep->firstKeptError = error;
    }
    return true;
}

}  // namespace

UnfinishedWriteSweep RemoveUnfinishedWrites()
{
    UnfinishedWriteSweep sweep = {};
    for (const char* folder : kUnfinishedWriteFolderNames) {
        char folderPath[kMaxPathBytes * 4];
        if (folder[0]) MakeDataRootPath(folder, folderPath, sizeof folderPath);
        else snprintf(folderPath, sizeof folderPath, "%s", GetDataRoot()[0] ? GetDataRoot() : ".");
        SweepWalk walk = {folder, folderPath, &sweep};
        PlatformListFolder(folderPath, RemoveIfUnfinished, &walk);
    }
    return sweep;
}

void RemoveUnfinishedWritesForStartup()
{
    const UnfinishedWriteSweep sweep = RemoveUnfinishedWrites();
    if (sweep.kept == 0) return;
    char why[256], text[1024];
    DescribeFileError(sweep.firstKeptError, why, sizeof why);
    int used = snprintf(text, sizeof text, kTextUnfinishedWriteKept, sweep.firstKept, why);
    // Appends only when the first part fitted: snprintf returns the length it wanted, and a larger
    // one would make the remaining size wrap around. With three files kept the added text says 2.
    if (sweep.kept > 1 && used > 0 && used < static_cast<int>(sizeof text))
        snprintf(text + used, sizeof text - used, kTextUnfinishedWritesMore, sweep.kept - 1);
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}
