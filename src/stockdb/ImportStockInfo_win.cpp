// The menu command that merges a stock master file the user chooses.
#include "stockdb/ImportStockInfo_win.h"

#include "stockdb/FileDialogs_win.h"
#include "stockdb/Limits.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"
#include "stockdb/ZipArchive.h"

namespace {
constexpr int kStringChooseStockInfoFile = 183;
constexpr char kStockInfoFilter[] = "STOCKINF FILE\0*.*\0";
}

void ImportStockInfoFile(HINSTANCE instance, WindowRef owner)
{
    char path[kMaxPathBytes];
    if (!ChooseOpenFile(instance, owner, kStringChooseStockInfoFile, path, kStockInfoFilter)) return;
    int64_t size = 0;
    char name[kMaxPathBytes];
    char* bytes = ReadFirstZipEntry(path, name, &size, kMaxZipEntryBytes);
    bool fromZip = bytes != nullptr;
    if (!bytes) bytes = LoadWholeFile(path, &size, false);
    if (!bytes) return;
    // Any other size is no stock master: it is passed over without a word.
    MergeStockInfoBytes(bytes, size);
    if (fromZip) FreeZipEntry(bytes);
    else FreeWholeFile(bytes);
}
