// The online-update run: the program-update check, the stock information,
// the price archives of the chosen source, the recomputation and the
// update-complete dialog; also the commands that re-read older prices or
// only the stock information, and the patch program that an update leaves
// for the exit.
#pragma once

#include "online/OnlineUpdateDialogs.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// The whole run (command "最新株価をダウンロードする" and the "AUTO_UPDATE" start).
// Its progress windows show 中止; a stopped run ends at the next step with
// what it had imported, and what failed is told once at its end.
void RunOnlineUpdate();
// 1 from the start of the download steps until the dialog texts are made.
extern uint32_t g_onlineUpdateRunning;
bool OnlineUpdateRunning();

// The split list and the stock master of the chosen source, processed;
// each output tells whether its table was rebuilt.
void UpdateStockInfoFiles(bool* splitNew, bool* masterNew, bool force);
// The stock information alone (show: recompute and show the dialog).
void UpdateStockInfo(bool show);
// Command "最新銘柄情報をダウンロードする": the maker's files whatever the source.
void UpdateStockInfoFromLantry();
// Commands "過去３ヶ月の株価を再読み込みする" and "Pellidoの全株価データを再読み込みする".
void UpdateFromThreeMonthsAgo();
void UpdateFromTwentyYearsAgo();
// Day 1 of the month three months before today's month; day 1 of today's
// month twenty years back.
PackedDate ThreeMonthsBack(PackedDate today);
PackedDate TwentyYearsBack(PackedDate today);
// The maker's newken.txt and pinfo.txt into NEWDATA2026 under a progress
// window of their own; each output tells whether its file arrived.
void DownloadLantryStockInfoFiles(bool* splitNew, bool* masterNew);

// The first start: downloads the prices from the day after LastPriceDate
// and reads them in. Returns the download's result (0 done, 1 refused, 2
// stopped).
int32_t DownloadAndReadPrices();

// The program-update check (version list, dialog 212, archive).
void CheckProgramUpdate();
// Set when an update archive was unpacked into TMPDOWN with its patch
// program: the exit then starts TMPDOWN\DEDovor.exe.
extern uint32_t g_updateReady;
bool IsPatchLaunchWanted();
void ClearPatchLaunchFlag();

// The three texts of dialog 230: "y/m/d  " and "* new *" when changed.
void FormatUpdateDoneText(PackedDate date, bool changed, char (&text)[kUpdateDoneTextBytes]);
