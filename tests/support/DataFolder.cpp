/*
 * Gives each test its surroundings and takes them away again: a folder on disk that serves as data
 * root, emptied settings, a new stock table and price cache, and platform hooks for sleeps, clock
 * and file faults. All but the folder is global to the process, so tests within one process must
 * run one after another. SetUp points the data root at the folder before it starts the table and
 * the cache; TearDown frees those two, resets hooks and deletes the folder last. The file helpers
 * resolve their names against that same folder.
 */
#include "DataFolder.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SeriesBlockPool.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

std::string MakeTemporaryFolder(const char* prefix)
{
    static std::atomic<int> serial{0};
    std::random_device random;
    fs::path base = fs::temp_directory_path();
    for (;;) {
        // The serial keeps two calls in one process apart even if the random numbers repeat.
        fs::path candidate = base / (std::string(prefix) + "-" + std::to_string(random()) + "-" + std::to_string(serial++));
        std::error_code error;
        // Creating the folder also tests the name: false for one already there, and the loop tries
        // another.
        if (fs::create_directory(candidate, error)) return candidate.string();
    }
}

void RemoveFolderTree(const std::string& path)
{
    // With an error code the removal does not throw, and a path that does not exist counts as
    // nothing to remove.
    std::error_code error;
    fs::remove_all(path, error);
}

void InstallFileFault(FileFaultHook hook, void* context)
{
    // The context goes in before the hook and comes out after it, so a newly installed hook never
    // meets a missing context.
    g_platformTestHooks.fileFaultContext = context;
    g_platformTestHooks.fileFault = hook;
}

void RemoveFileFault()
{
    g_platformTestHooks.fileFault = nullptr;
    g_platformTestHooks.fileFaultContext = nullptr;
}

int32_t FailRenames(FileOperation operation, const char*, void*)
{
    // Zero lets every other operation go ahead.
    return operation == FileOperation::Rename ? kErrorAccessDenied : 0;
}

void FixClockForKeptCopies()
{
    g_platformTestHooks.clock = LocalTime{2026, 12, 15, 18, 0, 0, 2};
    g_platformTestHooks.clockOverride = true;
}

namespace {

// Every test gets a backup root of its own beside its data folder: a
// backup that one test's exit made is never restored by another's first
// start, and none lands in the user's documents.
void SetBackupRootOfTest(const std::string& path)
{
#if defined(_WIN32)
    _putenv_s("VELMORA_BACKUP_ROOT", path.c_str());
#else
    // The 1 overwrites the value that the previous test left.
    setenv("VELMORA_BACKUP_ROOT", path.c_str(), 1);
#endif
}

}  // namespace

void DataFolderTest::SetUp()
{
    root_ = MakeTemporaryFolder("velmora-test");
    // A sibling of the data folder, not a child, so TearDown has to remove it separately.
    SetBackupRootOfTest(root_ + "-backups");
    fs::create_directory(fs::path(root_) / "DAY");
    fs::create_directory(fs::path(root_) / "BASEDATA");
    SetDataRoot(root_.c_str());
    // A failed assertion here skips the test body, but TearDown still runs.
    ASSERT_TRUE(MakeDataRootCurrent());
    g_platformTestHooks.skipSleeps = true;
    // TearDown leaves this count standing, so it is cleared here for the next test.
    g_platformTestHooks.sleptMilliseconds = 0;
    memset(&g_settings, 0, sizeof g_settings);
    ResetUiEventLog();
    // Each test is a session of its own: no file of another is noted damaged.
    ForgetDamagedDailyFiles();
    g_uiRecordOnly = true;
    ASSERT_TRUE(InitStockTable());
    ASSERT_TRUE(InitDailyCache());
}

void DataFolderTest::TearDown()
{
    // A start-up's preparation of the cache's blocks reads the memory hooks
    // reset below.
    WaitForSeriesBlockPreparation();
    FreeDailyCache();
    FreeStockTable();
    RemoveFileFault();
    g_platformTestHooks.memoryOverride = false;
    g_platformTestHooks.clockOverride = false;
    g_platformTestHooks.skipSleeps = false;
    // Windows does not delete a folder that is a process's current directory, so the process steps
    // out of it first.
    fs::current_path(fs::temp_directory_path());
    RemoveFolderTree(root_);
    RemoveFolderTree(root_ + "-backups");
}

std::string DataFolderTest::FullPath(const std::string& relative) const
{
    std::string path = relative;
    // Outside Windows a backslash is an ordinary character of a file name; "DAY\1301" would name
    // one file in the root instead of 1301 in DAY.
    for (char& c : path)
        if (c == '\\') c = '/';
    return (fs::path(root_) / path).string();
}

void DataFolderTest::WriteBytes(const std::string& relative, const void* data, size_t size) const
{
    // Replaces an existing file but creates no folders, so the parent must exist.
    std::ofstream out(FullPath(relative), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    ASSERT_TRUE(out.good()) << relative;
}

void DataFolderTest::WriteBytes(const std::string& relative, const std::vector<uint8_t>& data) const
{
    WriteBytes(relative, data.data(), data.size());
}

std::vector<uint8_t> DataFolderTest::ReadBytes(const std::string& relative) const
{
    // One read of the whole file: a byte at a time costs seconds for the
    // stock table's 24 MB under the sanitizers.
    std::error_code error;
    // A missing file, a folder and a failed read all give an empty vector, as an empty file does;
    // Exists tells a missing one apart.
    if (!fs::is_regular_file(FullPath(relative), error)) return {};
    std::ifstream in(FullPath(relative), std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so the position is the file's size; the seek below returns
    // to the start.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A read that comes up short sets the fail state, and the partial bytes are dropped.
    if (!in) return {};
    return bytes;
}

bool DataFolderTest::Exists(const std::string& relative) const { return fs::exists(FullPath(relative)); }

void DataFolderTest::Remove(const std::string& relative) const
{
    // Removing a file that is not there is no error, so tests may call this without checking
    // first.
    std::error_code error;
    fs::remove(FullPath(relative), error);
}
