/*
 * Fetches price archives and stock files from one of two data services, the classic one or the
 * second one, as the private settings select. DownloadPriceFiles walks from the day after the last
 * stored price to today, by whole months and then by days, and stores each archive in the download
 * folder. The second service needs LoginDataService2 first: it leaves a login hash and host in the
 * settings and a file list on disk, and both the walk and the stock master read that list to know
 * what can be asked for. Failures go into the run report, the log or g_serviceMessageText,
 * depending on who calls.
 */
#include "online/PriceDownload.h"

#include "online/CommLog.h"
#include "online/DataServiceCalls.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdateTexts.h"
#include "online/PriceDownloadTexts.h"
#include "online/RequestRun.h"
#include "online/RunReport.h"
#include "online/ServiceAddress.h"
#include "online/ServiceReplies.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/InfoTextImport.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"
#include "stockdb/ZipArchive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kProgramTitleStringId = 234;
constexpr int kYearsOfFullHistory = 20;
constexpr int kClassicTries = 3;
constexpr uint32_t kClassicRetrySleepMs = 5000;
// Counts the tries after the first, so the second service is asked up to 4 times, while
// kClassicTries is the total of 3.
constexpr int kService2ExtraTries = 3;
constexpr uint32_t kService2RetrySleepMs = 4000;
// A reply must be longer than this to be stored; one of exactly 64 bytes still fails.
constexpr uint32_t kService2SmallestArchive = 64;
constexpr uint32_t kStatusUnauthorized = 401, kStatusForbidden = 403, kStatusNotFound = 404;
constexpr uint32_t kLowestStatus = 100, kHighestStatus = 599;
constexpr uint32_t kReloginPauseMs = 30000;
constexpr uint32_t kService2ThirtySecondCode = 60001;
constexpr uint32_t kMinService2HostChars = 7;
constexpr uint32_t kLoginReplyBytes = 8192;
constexpr size_t kMessageBytes = 1024;
constexpr size_t kErrorTextBytes = 320;
constexpr size_t kPathBytes = 512;
constexpr char kAccountTestPage[] = "/data/2025/20250805.php";

uint32_t s_lastLoginTick = 0;   // 0 = none; a login at tick 0 is kept as 1

// Returns the caller's own buffer so that the call can stand inside an argument list; error 0
// gives an empty text.
const char* ErrorTextOf(uint32_t error, char (&text)[kErrorTextBytes])
{
    text[0] = 0;
    if (error) FormatErrorNumber(text, sizeof text, error);
    return text;
}

bool IsService2Selected() { return g_privateSettings.dataService2.selected != 0; }

// --- One step of the walk -----------------------------------------------------

struct StepRequest {
    // False for an archive that may well not exist yet; such a step is asked for only once.
    bool retries;
    char label[128];
    char page[32];          // "yyyymm.php" or "yyyymmdd.php"
    char suffix[48];        // "&dlname=..." of the second service
    char name[32];          // the name in the second service's list
};

// Fills in the names both services need and shows the step in the progress window. 5 August 2025
// as a day gives page "20250805.php" and name "day20250805g"; July 2025 as a month gives
// "202507.php" and "dmo20250700g", with 00 in the place of the day.
void DescribeStep(const DownloadStep& step, PackedDate today, StepRequest* request)
{
    char progress[160];
    if (step.wholeMonth) {
        snprintf(progress, sizeof progress, kTextMonthProgress, step.year, step.month);
        snprintf(request->label, sizeof request->label, kTextMonthLabel, step.year, step.month);
        snprintf(request->page, sizeof request->page, "%d%02d.php", step.year, step.month);
        snprintf(request->name, sizeof request->name, "dmo%d%02d00g", step.year, step.month);
        request->retries = true;
    } else {
        snprintf(progress, sizeof progress, kTextDayProgress, step.year, step.month, step.day);
        snprintf(request->label, sizeof request->label, kTextDayLabel, step.year, step.month, step.day);
        snprintf(request->page, sizeof request->page, "%d%02d%02d.php", step.year, step.month, step.day);
        snprintf(request->name, sizeof request->name, "day%d%02d%02dg", step.year, step.month, step.day);
        const PackedDate date = PackDate(step.year, step.month, step.day);
        // Today's archive may not be out and a holiday has none, so repeating the request with its
        // pauses would only hold up the walk.
        request->retries = !IsMarketHoliday(date) && date != today;
    }
    snprintf(request->suffix, sizeof request->suffix, "&dlname=%s", request->name);
    SetProgressDetailText(progress);
}

// The archive under its page's name; false (and noted for the run's
// summary) when it cannot be written, so that it is never counted as stored.
bool StoreArchive(const StepRequest& request, const uint8_t* body, uint32_t length)
{
    char path[kPathBytes];
    // The page keeps its own ending, so July 2025 is stored as "202507.php.zip".
    snprintf(path, sizeof path, "%s\\%s.zip", kDownloadFolder, request.page);
    const int32_t error = WriteWholeFile(path, body, length);
    if (error == 0) return true;
    // Removes what a broken write may have left, so that no partial archive stays in the folder
    // for the import.
    PlatformDeleteFile(path);
    NoteRunFailure(request.label, static_cast<uint32_t>(error));
    return false;
}

// Stored and Failed let the walk go on to its next step; Refused and Stopped end it.
enum class StepOutcome { Stored, Failed, Refused, Stopped };

// Asks for one archive, up to three times with 5 seconds between. A 401 or a stop ends the tries
// at once; a 403 or 404 counts as an ordinary failed try, and *lastError then tells the caller
// which it was.
StepOutcome FetchFromClassicService(const StepRequest& request, int year, uint32_t* lastError)
{
    char path[kPathBytes];
    snprintf(path, sizeof path, "/data/%d/%s", year, request.page);
    const int tries = request.retries ? kClassicTries : 1;
    for (int i = 0; i < tries; ++i) {
        // No pause after the last try: nothing follows it.
        if (i > 0 && !PauseUnlessStopped(kClassicRetrySleepMs)) return StepOutcome::Stopped;
        uint32_t length = 0;
        *lastError = 0;
        const uint8_t* body = g_dataServiceCalls.getClassic(ClassicServiceUser(), ClassicServicePassword(), path,
                                                            &length, lastError);
        // A write that fails is not tried again: the download itself was good, and StoreArchive
        // has already noted the failure.
        if (body && length > 0) return StoreArchive(request, body, length) ? StepOutcome::Stored : StepOutcome::Failed;
        if (*lastError == kStatusUnauthorized) return StepOutcome::Refused;
        if (*lastError == kNetErrorStopped) return StepOutcome::Stopped;
    }
    return StepOutcome::Failed;
}

bool IsService2Failure(const uint8_t* reply, uint32_t length)
{
    // Only the yes or no matters here, so the code from the error reply is not passed on.
    uint32_t code = 0;
    return !reply || ParseService2ErrorReply(reinterpret_cast<const char*>(reply), length, &code);
}

StepOutcome FetchFromService2(const StepRequest& request, const char* list, int64_t listLength, bool* asked,
                              uint32_t* lastError)
{
    *asked = false;
    *lastError = 0;
    // A name that is not in the list, or no list at all, ends the step with *asked still false,
    // and DownloadPriceFiles then passes over it without noting a failure.
    if (!list || !Service2ListHasName(list, static_cast<size_t>(listLength), request.name)) return StepOutcome::Failed;
    *asked = true;
    const DataServiceLoginBlock& block = g_privateSettings.dataService2;
    const int tries = 1 + (request.retries ? kService2ExtraTries : 0);
    const uint8_t* reply = nullptr;
    uint32_t length = 0;
    for (int i = 0; i < tries; ++i) {
        if (i > 0 && !PauseUnlessStopped(kService2RetrySleepMs)) return StepOutcome::Stopped;
        uint32_t error = 0;
        length = 0;
        // When a reply came, *lastError becomes 0 even if the reply is an error text.
        // IsServerAnswer then takes it as the server's word, so a missing day stays quiet and a
        // missing month is noted.
        reply = g_dataServiceCalls.getService2(block.host, block.loginHash, request.suffix, &length, &error);
        *lastError = reply ? 0 : error;
        if (error == kNetErrorStopped) return StepOutcome::Stopped;
        // Leaves the loop at the first reply that is not an error. The size is tested only
        // afterwards, so a reply that is too small is not asked for again.
        if (!IsService2Failure(reply, length)) break;
    }
    // The loop also ends when its tries run out, so the last reply has to be tested once more.
    if (IsService2Failure(reply, length) || length <= kService2SmallestArchive) return StepOutcome::Failed;
    return StoreArchive(request, reply, length) ? StepOutcome::Stored : StepOutcome::Failed;
}

// The server answered (a status, or a reply of the second service): it
// said there is nothing, rather than the request failing on the way.
bool IsServerAnswer(uint32_t error) { return error == 0 || (error >= kLowestStatus && error <= kHighestStatus); }

// A failed month goes into the run's summary. A day that the server
// answered without an archive says nothing (it may not be out yet); a day
// whose request failed on the way (no connection, no answer, a broken,
// cut or overfull reply, anything but the server's answer) is a failure
// like a month: the run must not end as if there had been no new data.
void NoteStepFailure(const StepRequest& request, const DownloadStep& step, uint32_t error)
{
    // A 404 for a day adds nothing here, while a 404 for a month is noted.
    if (step.wholeMonth || !IsServerAnswer(error)) NoteRunFailure(request.label, error);
}

// Called at the start of a download, so that no archive of an earlier one is left among the new,
// and again after a stop to discard what was stored.
void PrepareDownloadFolder()
{
    MakeDataRootCurrent();
    char folder[kPathBytes];
    snprintf(folder, sizeof folder, "%s\\", kDownloadFolder);
    if (PlatformFolderExists(kDownloadFolder)) DeleteFolderTree(folder, false);
    else PlatformCreateFolder(kDownloadFolder);
}

bool IsClosedDay(const DownloadStep& step)
{
    // A month step is never closed, whatever day it starts on.
    return !step.wholeMonth && IsMarketHoliday(PackDate(step.year, step.month, step.day));
}

// One step of the walk; *error the classic service's last error.
StepOutcome FetchStep(const StepRequest& request, const DownloadStep& step, const char* list, int64_t listLength,
                      bool* asked, uint32_t* error)
{
    *asked = false;
    // The second service skips the holiday test, since its file list already decides whether a
    // request is made.
    if (IsService2Selected()) return FetchFromService2(request, list, listLength, asked, error);
    // No archive exists for a day the market was closed.
    if (IsClosedDay(step)) return StepOutcome::Failed;
    *asked = true;
    return FetchFromClassicService(request, step.year, error);
}

}  // namespace

// --- The walk ------------------------------------------------------------------

PackedDate FirstDownloadDate(PackedDate lastPriceDate, PackedDate today)
{
    // No usable last date means a full history: with today 5 August 2025 the walk starts on 1
    // August 2005.
    if (!IsCalendarDate(lastPriceDate)) return PackDate(DateYear(today) - kYearsOfFullHistory, DateMonth(today), 1);
    // Going through day numbers carries over month and year ends: 31 July gives 1 August.
    return DateOfDayNumber(DayNumberOfDate(lastPriceDate) + 1);
}

// Takes one step off the walk and moves *date past it; false when *date lies after today. From 18
// June 2025 with today 5 August 2025 it gives June, July and then 1 to 5 August, 7 steps in all.
// June is taken as a whole month although the walk enters it on the 18th.
bool TakeDownloadStep(PackedDate* date, PackedDate today, DownloadStep* step)
{
    if (*date > today) return false;
    const int year = DateYear(*date), month = DateMonth(*date);
    step->year = year;
    step->month = month;
    step->day = DateDay(*date);
    // Only months before today's month are taken whole; the current month goes day by day.
    step->wholeMonth = year < DateYear(today) || (year == DateYear(today) && month < DateMonth(today));
    if (step->wholeMonth) *date = month == 12 ? PackDate(year + 1, 1, 1) : PackDate(year, month + 1, 1);
    else *date = DateOfDayNumber(DayNumberOfDate(*date) + 1);
    return true;
}

// Runs the same stepping as the download loop on its own copy of the date, so the progress total
// matches the number of steps the loop takes.
int CountDownloadSteps(PackedDate first, PackedDate today)
{
    int steps = 0;
    DownloadStep step;
    for (PackedDate date = first; TakeDownloadStep(&date, today, &step);) ++steps;
    return steps;
}

// Runs the walk and returns done, refused or stopped, with the number of stored archives in
// *count. A refused run keeps what it stored before; a stopped run clears the folder and returns a
// count of 0.
int32_t DownloadPriceFiles(int32_t* count)
{
    *count = 0;
    int32_t result = kDownloadDone;
    BeginRunReport();
    PrepareDownloadFolder();
    const PackedDate today = GetTodayPacked();
    PackedDate date = FirstDownloadDate(g_settings.lastPriceDate, today);
    // Without an owner the window shows its 中止.
    OpenProgressWindow(nullptr, true, kProgramTitleStringId, 1);
    SetProgressStepCount(CountDownloadSteps(date, today));
    int64_t listLength = 0;
    // The list must already be on disk, written by FetchDataService2FileList. If it cannot be
    // loaded, each step ends without a request.
    char* list = IsService2Selected() ? LoadWholeFile(kService2ListFile, &listLength, true) : nullptr;
    DownloadStep step;
    while (TakeDownloadStep(&date, today, &step)) {
        StepRequest request = {};
        DescribeStep(step, today, &request);
        uint32_t error = 0;
        bool asked = true;
        // The stop is looked at before each step too, so that no new request starts after it.
        StepOutcome outcome = IsStopWanted() ? StepOutcome::Stopped
                                             : FetchStep(request, step, list, listLength, &asked, &error);
        // A 401 would meet each further request as well, so the walk ends here; the archives
        // stored so far stay.
        if (outcome == StepOutcome::Refused) {
            result = kDownloadRefused;
            break;
        }
        if (outcome == StepOutcome::Stopped) {
            result = kDownloadStopped;
            break;
        }
        if (outcome == StepOutcome::Stored) {
            ++*count;
        } else if (asked) {
            // Unlike a 401, a 403 does not end the walk: later archives are still fetched and
            // counted, but the run reports refused unless a stop comes afterwards.
            if (!IsService2Selected() && error == kStatusForbidden) result = kDownloadRefused;
            NoteStepFailure(request, step, error);
        }
        // Failed and closed days advance the bar too, because CountDownloadSteps counted them.
        AdvanceProgressStep(1);
    }
    // Reached after a break as well, so the list is released and the window closed however the
    // walk ended.
    if (list) FreeWholeFile(list);
    CloseProgressWindow();
    if (result == kDownloadStopped) {
        // Nothing of a stopped download is imported: what it stored goes.
        NoteRunStopped();
        PrepareDownloadFolder();
        *count = 0;
    }
    // Closes the report opened by BeginRunReport; no path returns between the two.
    EndRunReport();
    return result;
}

// --- The second data service ------------------------------------------------------

int32_t RequestDataService2Login(const char* userId, const char* password, uint32_t* error, char (&hash)[64],
                                 char (&host)[64])
{
    // Percent encoding can turn one byte into three characters, so these hold 88 bytes of id and
    // 24 of password at their longest, plus the ending zero.
    char id[3 * 88 + 1], secret[3 * 24 + 1], path[kPathBytes];
    // Encoding keeps a character such as & in a password from splitting the query. A value that
    // cannot be encoded returns here before any request is sent.
    if (!PercentEncodeQueryValue(userId, id, sizeof id) || !PercentEncodeQueryValue(password, secret, sizeof secret)) {
        *error = static_cast<uint32_t>(kService2BadReply);
        return kService2BadReply;
    }
    snprintf(path, sizeof path, "/?userid=%s&passwd=%s", id, secret);
    char* reply = static_cast<char*>(malloc(kLoginReplyBytes));
    if (!reply) {
        *error = static_cast<uint32_t>(kService2NoMemory);
        return kService2NoMemory;
    }
    uint32_t length = 0;
    const uint32_t transport = g_dataServiceCalls.getService2Login(path, reply, kLoginReplyBytes, &length);
    int32_t result;
    if (transport != 0) {
        // The transport's numbers (1 to 4 among them) must not be read as
        // the results of the service's codes.
        result = kService2NoReply;
        *error = transport;
    } else {
        uint32_t code = 0;
        // Writes hash and host straight into the caller's arrays. For *error the service's own
        // code comes first; without one it is 0 on success and kNetErrorUnexpectedReply otherwise.
        result = ParseService2LoginReply(reply, length, hash, host, &code);
        *error = code ? code : result == kService2Ok ? 0 : kNetErrorUnexpectedReply;
    }
    free(reply);
    return result;
}

// Fetches the list of available files and replaces the stored one. LoginDataService2 also uses it
// to find out whether a hash still works, since the service answers a bad one with an error code.
int32_t FetchDataService2FileList(const char* hash, const char* host, uint32_t* error)
{
    *error = 0;
    // An incomplete hash or a host under 7 characters, as before the first login, returns without
    // a request and with *error at 0, which lets LoginDataService2 go on to a real login.
    if (!IsCompleteService2Hash(hash, kService2HashBytes) || strnlen(host, kService2HostBytes) < kMinService2HostChars)
        return kService2BadLogin;
    uint32_t length = 0, transport = 0;
    const uint8_t* reply = g_dataServiceCalls.getService2(host, hash, "&datamd=20", &length, &transport);
    if (!reply) {
        *error = transport;
        return kService2NoReply;
    }
    uint32_t code = 0;
    if (ParseService2ErrorReply(reinterpret_cast<const char*>(reply), length, &code)) {
        *error = code;
        // A code from the service is turned into one of the kService2 results; *error keeps the
        // raw number.
        if (code != 0) return Service2ResultOfCode(code);
    }
    const char* text = reinterpret_cast<const char*>(reply);
    // No reader of the list reads UTF-16: such a list is no list.
    if (LooksLikeUtf16(text, length)) {
        *error = kNetErrorUnexpectedReply;
        return kService2BadReply;
    }
    // A leading byte order mark is not stored: with a mark of 3 bytes, a reply of 1000 bytes is
    // written as 997.
    const int64_t mark = ByteOrderMarkLength(text, length);
    MakeDataRootCurrent();
    if (!PlatformFolderExists(kService2Folder)) PlatformCreateFolder(kService2Folder);
    const int32_t written = WriteWholeFile(kService2ListFile, text + mark, length - mark);
    if (written != 0) {
        // A list that could not be kept is no list: the next steps would
        // read the old one.
        *error = static_cast<uint32_t>(written);
        return kService2NoReply;
    }
    return kService2Ok;
}

// With 0 the next LoginDataService2 is not held back by the 30-second pause.
void ForgetDataService2Login() { s_lastLoginTick = 0; }

namespace {

// Only keeps the text for the caller to show; one that is too long is cut to the buffer.
void LeaveService2Message(const char* text) { snprintf(g_serviceMessageText, sizeof g_serviceMessageText, "%s", text); }

// A request that failed on the way: its cause and the address it went
// to; a stop of the user leaves no message (the stop is told once by the
// operation that was stopped).
void LeaveService2TransportFailure(uint32_t error, const char* host)
{
    if (error == kNetErrorStopped) g_serviceMessageText[0] = 0;
    else ShowDataService2Error(static_cast<int32_t>(error ? error : kDataServiceDefaultError), host);
}

void LeaveService2Failure(int32_t result, uint32_t transport, const char* host)
{
    // transport and host count only for kService2NoReply; for other results the text depends on
    // the result alone.
    if (result == kService2NoReply) LeaveService2TransportFailure(transport, host);
    else LeaveService2Message(Service2MessageOfResult(result));
}

// A login the service refused (or answered with something unusable) is
// logged as failed; a transport failure the helper has logged already.
void LogRefusedService2Login(int32_t result, uint32_t error)
{
    if (result == kService2NoReply) return;
    const ServiceAddress address = GetServiceAddress(Service::Pellido2);
    char extra[64];
    snprintf(extra, sizeof extra, kTextService2LoginFailedLog, static_cast<int>(result));
    WriteCommLog(kLabelPellido2, address.host, address.port, kTextService2LoginCall,
                 error ? error : kNetErrorUnexpectedReply, 0, extra);
}

}  // namespace

// Makes sure the block holds a working login and that the file list on disk is fresh. It first
// tries the list with the stored hash and logs in only when that fails, writing the new hash and
// host into the block and fetching the list again. Except after a stop by the user, a failure
// leaves its message in g_serviceMessageText.
int32_t LoginDataService2(DataServiceLoginBlock* block, uint32_t* error)
{
    *error = 0;
    if (!block->userId[0] || !block->password[0]) {
        LeaveService2Message(kTextService2NoAccount);
        return kService2Refused;
    }
    uint32_t listError = 0;
    const int32_t listed = FetchDataService2FileList(block->loginHash, block->host, &listError);
    if (listed == kService2Ok) {
        g_serviceMessageText[0] = 0;
        return kService2Ok;
    }
    // A request that failed on the way says nothing about the hash, so a new login would not help.
    // A list that could not be written to disk also ends here, because it returns the same result
    // with an error number.
    if (listed == kService2NoReply && listError != 0) {
        *error = listError;
        LeaveService2TransportFailure(listError, block->host);
        return kService2NoReply;
    }
    const uint32_t now = PlatformTickCount();
    // The unsigned difference stays right when the tick counter wraps: last 4294960000 and now
    // 5000 give 12296 ms, still inside the pause.
    if (s_lastLoginTick != 0 && now - s_lastLoginTick < kReloginPauseMs) {
        // Inside the pause a complete hash is accepted without a new login; the list on disk is
        // then whatever was stored before.
        if (IsCompleteService2Hash(block->loginHash, sizeof block->loginHash)) {
            g_serviceMessageText[0] = 0;
            return kService2Ok;
        }
        LeaveService2Message(kTextService2ThirtySeconds);
        *error = kService2ThirtySecondCode;
        return kService2Refused;
    }
    uint32_t loginError = 0;
    const int32_t result = RequestDataService2Login(block->userId, block->password, &loginError, block->loginHash,
                                                    block->host);
    if (result == kService2Ok) {
        // now was read before the login request, so the pause counts from there and not from the
        // reply.
        s_lastLoginTick = now ? now : 1;
        g_serviceMessageText[0] = 0;
        // A good login whose list is refused or unreadable fetches
        // nothing: that must be told, not passed over.
        const int32_t relisted = FetchDataService2FileList(block->loginHash, block->host, &listError);
        if (relisted == kService2Ok) return kService2Ok;
        *error = listError;
        LeaveService2Failure(relisted, listError, block->host);
        return relisted;
    }
    *error = loginError;
    LogRefusedService2Login(result, loginError);
    // getService2Login takes no host, so there is no address from the block to name in the
    // message.
    LeaveService2Failure(result, loginError, nullptr);
    return result;
}

namespace {

// A second-service file by its name, unpacked: a new block (FreeZipEntry)
// or null; *transport is the transport error when the request failed.
char* FetchService2Member(const char* name, int64_t* size, uint32_t* transport)
{
    const DataServiceLoginBlock& block = g_privateSettings.dataService2;
    char suffix[96];
    snprintf(suffix, sizeof suffix, "&dlname=%s", name);
    uint32_t length = 0;
    *transport = 0;
    const uint8_t* reply = g_dataServiceCalls.getService2(block.host, block.loginHash, suffix, &length, transport);
    if (!reply || length == 0) {
        // An empty reply without an error number gets the default one, so that it is not taken for
        // a file that was never asked for.
        if (!*transport) *transport = kDataServiceDefaultError;
        return nullptr;
    }
    ZipEntryFault fault = ZipEntryFault::None;
    // The unpacked size is limited to kMaxPriceListBytes; going over it is reported through
    // *transport like a failed request, although the reply did arrive.
    char* member = ReadZipFromMemory(reply, length, size, kMaxPriceListBytes, &fault);
    if (fault == ZipEntryFault::TooLarge) *transport = kNetErrorTooLarge;
    return member;
}

bool WriteNewDataFile(const char* path, const uint8_t* text, size_t length)
{
    MakeDataRootCurrent();
    if (!PlatformFolderExists(kNewDataFolder)) PlatformCreateFolder(kNewDataFolder);
    // True only when the whole text was written; the callers pass this on as splitNew or
    // masterNew.
    return WriteWholeFile(path, text, static_cast<int64_t>(length)) == 0;
}

void ReportService2FileFailure(const char* label, uint32_t transport)
{
    // Transport 0 means that no request failed, for instance because the list had no such file;
    // this goes to the log alone.
    if (!transport) {
        WriteCommLog(kLabelPellido2, kTextService2NoCall, 0, label, 0, 0, kTextService2NothingToFetch);
        return;
    }
    // During a run the failure waits for the summary at its end; outside one it is shown at once
    // in a message box.
    if (IsRunReportOpen()) {
        NoteRunFailure(label, transport);
        return;
    }
    char message[kMessageBytes], errorText[kErrorTextBytes];
    snprintf(message, sizeof message, kTextService2FileFailed, label, ErrorTextOf(transport, errorText));
    ShowMessageText(GetMainWindowRef(), message, kLabelPellido2, kMsgOk | kMsgIconStop);
}

}  // namespace

// Fetches the split list, converts it and writes it as kSplitListText. *splitNew becomes true only
// after the write succeeds; a failure at an earlier step just leaves it false, and nothing is
// reported from here.
void DownloadDataService2SplitList(bool* splitNew)
{
    *splitNew = false;
    int64_t size = 0;
    uint32_t transport = 0;
    char* csv = FetchService2Member("devstksplitg", &size, &transport);
    if (!csv) return;
    size_t length = 0;
    // The conversion goes into the shared download buffer, so the result must be on disk before
    // anything else uses that buffer.
    uint8_t* out = g_downloadBuffer.converted;
    if (ConvertService2SplitList(csv, static_cast<size_t>(size), GetTodayPacked(), reinterpret_cast<char*>(out),
                                 kDownloadBufferBytes, &length))
        *splitNew = WriteNewDataFile(kSplitListText, out, length);
    FreeZipEntry(csv);
}

// Builds the stock master from two files, the newest "inf" entry and the newest "day" entry of the
// stored list. Both are needed: if either is missing, *masterNew stays false and the failure is
// reported under that file's label.
void DownloadDataService2StockMaster(bool* masterNew)
{
    *masterNew = false;
    MakeDataRootCurrent();
    int64_t listLength = 0;
    char* list = LoadWholeFile(kService2ListFile, &listLength, true);
    char infoName[64] = "", dayName[64] = "";
    // The names are copied into local arrays, which is why the list can be released before the
    // downloads begin.
    const bool listed = list && NewestService2Entry(list, static_cast<size_t>(listLength), "inf", infoName, sizeof infoName);
    const bool dayListed = list && NewestService2Entry(list, static_cast<size_t>(listLength), "day", dayName, sizeof dayName);
    if (list) FreeWholeFile(list);
    uint32_t transport = 0;
    int64_t infoSize = 0, daySize = 0;
    // An entry that is not listed leaves transport at 0, so ReportService2FileFailure only logs
    // it.
    char* info = listed ? FetchService2Member(infoName, &infoSize, &transport) : nullptr;
    if (!info) {
        ReportService2FileFailure(kTextService2InfoLabel, transport);
        return;
    }
    char* day = dayListed ? FetchService2Member(dayName, &daySize, &transport) : nullptr;
    if (!day) {
        // The first file is already unpacked and belongs to this function, so this early return
        // has to release it.
        FreeZipEntry(info);
        ReportService2FileFailure(kTextService2PriceLabel, transport);
        return;
    }
    size_t length = 0;
    uint8_t* out = g_downloadBuffer.converted;
    if (BuildService2StockMaster(info, static_cast<size_t>(infoSize), day, static_cast<size_t>(daySize),
                                 GetTodayPacked(), reinterpret_cast<char*>(out), kDownloadBufferBytes, &length))
        *masterNew = WriteNewDataFile(kStockMasterText, out, length);
    FreeZipEntry(day);
    FreeZipEntry(info);
}

// --- The classic data service -------------------------------------------------------

int32_t TestDataServiceAccount(const ClassicServiceAccount& account, uint32_t* error)
{
    uint32_t length = 0;
    *error = 0;
    const uint8_t* body =
        g_dataServiceCalls.getClassic(account.userId, account.password, kAccountTestPage, &length, error);
    // No body but no error either still counts as reachable: the server took the request and had
    // nothing to send.
    if (body || *error == 0) return kAccountReachable;
    if (*error == kStatusUnauthorized) return kAccountRefused;
    if (*error == kStatusNotFound) return kAccountNotFound;
    return kAccountOtherFailure;
}

ClassicAccountCheck CheckClassicServiceAccount(const ClassicServiceAccount& account)
{
    ClassicAccountCheck check = {};
    uint32_t error = 0;
    check.result = TestDataServiceAccount(account, &error);
    // A 404 passes too: the server answered about the page instead of refusing the account with a
    // 401.
    check.passed = check.result == kAccountReachable || check.result == kAccountNotFound;
    check.caption = kTextClassicCheckCaption;
    char errorText[kErrorTextBytes];
    // For the two passing results the message stays empty, as check starts zeroed.
    if (check.result == kAccountRefused) snprintf(check.message, sizeof check.message, "%s", kTextClassicRefused);
    if (check.result == kAccountOtherFailure)
        snprintf(check.message, sizeof check.message, kTextClassicUnreachable, ErrorTextOf(error, errorText));
    return check;
}

// Both return pointers into the live settings, not copies, so a later change of the account shows
// through them and the caller must not free them.
const char* ClassicServiceUser() { return g_privateSettings.classicService.userId; }
const char* ClassicServicePassword() { return g_privateSettings.classicService.password; }
