// Shared by the fuzz targets: one temporary data folder per process, made on
// the first input and removed at exit, the input written as a file into it,
// and invariant checks that stop the run like a crash.
//
// Header only, so that every target builds from its own source file.
#pragma once

#include "app/LayerHooks.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// An invariant of the code under test does not hold: report it and abort, so
// that libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                       \
        }                                                                                  \
    } while (0)

namespace fuzzsupport {

inline std::string& FolderPath()
{
    static std::string path;
    return path;
}

// The working folder the run started in, taken on the first call.
inline const std::string& StartFolder()
{
    static std::string path = [] {
        char buffer[4096];
        return std::string(getcwd(buffer, sizeof buffer) ? buffer : ".");
    }();
    return path;
}

inline void RemoveFolderAtExit()
{
    std::error_code error;
    if (!FolderPath().empty()) std::filesystem::remove_all(FolderPath(), error);
}

// The loaders write through to the disk; a memory file system keeps the
// thousands of small writes per second cheap.
inline std::string TemporaryBase()
{
    struct stat info;
    if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A run that crashed never removed its folder. Folders are named after
// their process, so those of processes that are gone can go.
inline void RemoveFoldersOfEndedRuns(const std::string& base)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        std::string name = entry.path().filename().string();
        int pid = 0;
        if (sscanf(name.c_str(), "velmora-fuzz-%d-", &pid) != 1 || pid <= 0) continue;
        if (kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), error);
    }
}

inline std::string MakeFolder()
{
    std::string base = TemporaryBase();
    RemoveFoldersOfEndedRuns(base);
    std::string pattern = base + "/velmora-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        abort();
    }
    std::filesystem::create_directory(pattern + "/DAY");
    std::filesystem::create_directory(pattern + "/BASEDATA");
    return pattern;
}

}  // namespace fuzzsupport

// Every load makes the data folder current, but libFuzzer names corpus and
// crash files relative to the working folder. Called from
// LLVMFuzzerInitialize: crash files go to the start folder unless the
// command line says where.
inline void PinFuzzArtifactsToStartFolder(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (!strncmp((*argv)[i], "-artifact_prefix=", 17) || !strncmp((*argv)[i], "-exact_artifact_path=", 21)) return;
    static std::string flag = "-artifact_prefix=" + fuzzsupport::StartFolder() + "/";
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(flag.data());
    arguments.push_back(nullptr);
    *argv = arguments.data();
    ++*argc;
}

// libFuzzer's start-up call, the same for every target: each target is one
// source file, which includes this header once.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    PinFuzzArtifactsToStartFolder(argc, argv);
    InstallLayerHooks();
    return 0;
}

// Call at the end of every input, before libFuzzer saves it.
inline void ReturnToFuzzStartFolder()
{
    if (chdir(fuzzsupport::StartFolder().c_str()) != 0) abort();
}

// Makes the data folder (DAY and BASEDATA inside) on the first call, makes it
// the data root and the current folder, turns the retry sleeps into counts
// and creates the empty stock table and price cache. Returns the folder.
inline const std::string& EnsureFuzzDataFolder()
{
    std::string& folder = fuzzsupport::FolderPath();
    if (folder.empty()) {
        fuzzsupport::StartFolder();
        folder = fuzzsupport::MakeFolder();
        atexit(fuzzsupport::RemoveFolderAtExit);
        SetDataRoot(folder.c_str());
        g_platformTestHooks.skipSleeps = true;
        if (!InitStockTable() || !InitDailyCache()) abort();
    }
    MakeDataRootCurrent();
    g_platformTestHooks.sleptMilliseconds = 0;
    ResetUiEventLog();
    return folder;
}

// The kept copies of damaged files in the data folder, their names starting
// with the prefix: their number; each is removed, so that the next input
// finds the dated name free.
inline int TakeFuzzKeptCopies(const char* prefix)
{
    int kept = 0;
    const std::string& folder = fuzzsupport::FolderPath();   // made by the input's write
    DIR* listing = opendir(folder.c_str());
    if (!listing) abort();
    while (dirent* entry = readdir(listing)) {
        if (strncmp(entry->d_name, prefix, strlen(prefix)) != 0) continue;
        unlink((folder + "/" + entry->d_name).c_str());
        ++kept;
    }
    closedir(listing);
    return kept;
}

// Writes bytes as a file of the data folder ('/' separators), replacing it.
inline void WriteFuzzFile(const char* relative, const void* data, size_t size)
{
    std::string path = EnsureFuzzDataFolder() + "/" + relative;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror(path.c_str());
        abort();
    }
    const char* cursor = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = write(fd, cursor, size);
        if (put <= 0) {
            perror(path.c_str());
            abort();
        }
        cursor += put;
        size -= static_cast<size_t>(put);
    }
    close(fd);
}

// Overwrites bytes at offset of an existing file, keeping its size otherwise.
inline void PatchFuzzFile(const char* relative, int64_t offset, const void* data, size_t size)
{
    std::string path = EnsureFuzzDataFolder() + "/" + relative;
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || pwrite(fd, data, size, offset) != static_cast<ssize_t>(size)) {
        perror(path.c_str());
        abort();
    }
    close(fd);
}

// The image a target loads from its input: the input as it is (a form size
// of 0), or a file of the form's size holding the input once from its start
// or repeated over the whole of it, zeros behind.
inline std::vector<uint8_t> FuzzImageOfForm(int64_t formSize, bool repeat, const uint8_t* body, size_t size)
{
    if (formSize == 0) return std::vector<uint8_t>(body, body + size);
    std::vector<uint8_t> image(static_cast<size_t>(formSize));
    if (size == 0) return image;
    if (repeat) {
        for (size_t at = 0; at < image.size(); at += size)
            memcpy(image.data() + at, body, size < image.size() - at ? size : image.size() - at);
    } else {
        memcpy(image.data(), body, size < image.size() ? size : image.size());
    }
    return image;
}

// Fills the stock table through a master image holding the given codes in
// ascending order (at least five), named "Stock <code>".
inline void FillFuzzStockTable(const char* const* codes, int count)
{
    StockInfoFile* master = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
    if (!master) abort();
    master->count = count;
    for (int i = 0; i < count; ++i) {
        StockInfoRecord& record = master->records[i];
        record.code = TextToStockCode(codes[i]);
        snprintf(record.name, sizeof record.name, "Stock %s", codes[i]);
        snprintf(record.shortName, sizeof record.shortName, "S%s", codes[i]);
        record.market = 1;
        record.listedMarkets = GetMarketFlag(1);
        record.sector = 1;
        record.tradingUnit = 100;
    }
    if (!MergeStockInfo(master)) abort();
    free(master);
}
