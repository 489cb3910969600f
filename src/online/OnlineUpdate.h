// The price download of the "AUTO_UPDATE" start and of the download
// command, and the patch program that an update leaves for the exit.
#pragma once

#include <cstdint>

// Program-update check, stock information, price archives, recomputation.
void RunOnlineUpdate();

// The first start: fetches the split list and the stock master of the
// chosen source and processes them; tells whether each of the two was new.
void UpdateStockInfoFiles(bool* splitNew, bool* masterNew, bool force);
// The first start: downloads the prices from the price start date on and
// reads them in. A positive result asks the caller to call it again (at
// most three calls in all); kPriceDownloadMissing says that this build has
// no price download, so nothing was fetched: the caller tells the user.
int32_t DownloadAndReadPrices();
constexpr int32_t kPriceDownloadMissing = -1;

// Set when a program update was downloaded: the exit then starts the patch
// program TMPDOWN\DEDovor.exe.
bool IsPatchLaunchWanted();
void ClearPatchLaunchFlag();
