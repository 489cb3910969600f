// The data folder of the start-up tests: a small demo market written with
// the program's own save functions, and the tables a start loads freed
// again afterwards.
#pragma once

#include "analysis/AdvanceDecline.h"
#include "chart/TimeBack.h"
#include "demodata/DemoMarket.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Twelve stocks over two years, with the private settings and the log of
// message boxes cleared; false when the folder could not be written.
inline bool WriteStartupFolder(const std::string& root)
{
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    DemoMarketOptions options;
    options.stocks = 12;
    options.years = 2;
    const bool written = WriteDemoMarket(root.c_str(), options);
    ResetUiEventLog();
    return written;
}

// The advance/decline data, the split table and the reference series a
// start loads, and its first-start mark.
inline void FreeStartupTables()
{
    FreeAdvanceDecline();
    FreeSplitTable();
    FreeReferenceSeries();
    g_firstStartDisplay = false;
}

// Every file under the folder with its bytes, by its path relative to the
// folder ('/' between the parts).
using FolderFiles = std::map<std::string, std::vector<uint8_t>>;
inline FolderFiles FilesUnder(const std::string& root)
{
    FolderFiles files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), root).generic_string()] =
                std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return files;
}
