// The price download from the data services: every month and day archive
// missing since LastPriceDate into TMPDOWN, the second service's login and
// file list, and its split list and stock master for the stock-information
// step of the online update.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PrivateSettings.h"

#include <cstddef>
#include <cstdint>

constexpr char kDownloadFolder[] = "TMPDOWN";
constexpr char kService2Folder[] = "pd2";
constexpr char kService2ListFile[] = "pd2\\pd2_last_datamd.txt";

// Results of DownloadPriceFiles.
constexpr int32_t kDownloadDone = 0;
constexpr int32_t kDownloadRefused = 1;
constexpr int32_t kDownloadStopped = 2;   // the user stopped it: nothing stored

// --- The walk over the missing days ---------------------------------------------

// One request of the walk: a whole month before today's month, or one day
// of today's month.
struct DownloadStep {
    bool wholeMonth;
    int year, month, day;
};
// The first day to fetch: the day after lastPriceDate; when that is no
// calendar date (0 included), day 1 of today's month twenty years back.
PackedDate FirstDownloadDate(PackedDate lastPriceDate, PackedDate today);
// The step at *date (not after today) and *date moved to the next one;
// false when *date lies after today.
bool TakeDownloadStep(PackedDate* date, PackedDate today, DownloadStep* step);
int CountDownloadSteps(PackedDate first, PackedDate today);

// Fetches every archive from the day after LastPriceDate to today into
// TMPDOWN\<page>.zip (TMPDOWN emptied first), from the classic service or,
// when it is selected, from the second one; a day the market was closed is
// not asked of the classic service. 0 done (*count archives stored), 1 the
// account was refused, 2 the user stopped it (TMPDOWN emptied again). What
// failed is told once at the end (RunReport.h).
int32_t DownloadPriceFiles(int32_t* count);

// --- The second data service ----------------------------------------------------

// The login request: 0 with the new hash and host, else the result of the
// code table (*error the code), -1 for an unusable reply, or 11 when the
// request failed on the way (*error the transport's error).
int32_t RequestDataService2Login(const char* userId, const char* password, uint32_t* error,
                                 char (&hash)[64], char (&host)[64]);
// The file list into pd2\pd2_last_datamd.txt: 0, 4..10, 5 for a hash or
// host that cannot be used, 11 for a transport failure (*error its error).
int32_t FetchDataService2FileList(const char* hash, const char* host, uint32_t* error);
// The login check before every fetch: 0 or the failing result; leaves the
// message for the user in g_serviceMessageText (empty after success).
int32_t LoginDataService2(DataServiceLoginBlock* block, uint32_t* error);
// Forgets the last login's time (tests, a new start).
void ForgetDataService2Login();
// NEWDATA2026\newken.txt and NEWDATA2026\pinfo.txt from the second service;
// each output is true only when its file was written.
void DownloadDataService2SplitList(bool* splitNew);
void DownloadDataService2StockMaster(bool* masterNew);

// --- The classic data service ---------------------------------------------------

constexpr int32_t kAccountReachable = 0, kAccountRefused = 1, kAccountOtherFailure = 2, kAccountNotFound = 3;
// The service's test page asked for with the account: 0 it answered, 1 it
// refused the account (401), 3 the page is missing (404), 2 anything else.
int32_t TestDataServiceAccount(const ClassicServiceAccount& account, uint32_t* error);
// The account check of the data-source dialog when the classic service is
// chosen: it passes when the service did not refuse the account (a
// missing test page lies behind an accepted account); otherwise message
// says why, for a box with caption.
constexpr size_t kAccountMessageBytes = 1024;
struct ClassicAccountCheck {
    int32_t result;            // TestDataServiceAccount's
    bool passed;
    char message[kAccountMessageBytes];
    const char* caption;
};
ClassicAccountCheck CheckClassicServiceAccount(const ClassicServiceAccount& account);
// The classic service's account of the settings.
const char* ClassicServiceUser();
const char* ClassicServicePassword();
