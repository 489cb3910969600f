// The blocking HTTP helpers that every download of the user-interface
// thread uses, one per kind of server (the maker's server Lantry, the data
// services Pellido and Pellido2, any URL), each with its own agent,
// protocol version, port, flags, time-outs, retries and log label. They
// share the download buffer (OnlineLinks.h): a returned buffer stays valid
// until the next download. Every failure goes to the communication log.
// The WinINet bodies are in HttpHelpers_win.cpp; the rules they follow are
// portable and tested natively.
#pragma once

#include <cstddef>
#include <cstdint>

// Log labels of the helpers.
constexpr char kLabelDownloadUrl[] = "download_url";
constexpr char kLabelLantry[] = "Lantry";
constexpr char kLabelPellido[] = "Pellido";
constexpr char kLabelPellido2[] = "Pellido2";

// A converted text, and a body of the maker's server, holds at most this much.
constexpr uint32_t kShiftJisSourceLimit = 1572864;
constexpr uint32_t kLantryBodyLimit = 1572864;
// The largest reply of the data services, a month's price archive, fills
// the download buffer at most.
constexpr uint32_t kDataServiceBodyLimit = 1730149;
// A settings package holds the settings images, the groups, the trend
// lines and the memos, a few megabytes; more is no package.
constexpr uint32_t kSettingsPackageBodyLimit = 16777216;
// The data services' requests keep this distance.
constexpr uint32_t kDataService2SpacingMs = 4000;
// The default error of a data-service call when the system reports none.
constexpr uint32_t kDataServiceDefaultError = 11;

// --- The helpers (Windows) ---------------------------------------------------

// Every helper runs its request on a worker thread within the deadlines of
// RequestRun.h; a request that takes too long fails with kNetErrorTimedOut,
// one the user stops with kNetErrorStopped, a body beyond the helper's
// limit with kNetErrorTooLarge (refused at the limit, or at once when its
// announced length exceeds it), a body that ends before its announced
// length with kNetErrorCut, each logged with its path and bytes. A body
// is read to exactly its announced length. Redirects are followed on the
// request's own host and port only, at most kMostRedirects of them, each
// logged (kNetErrorRedirectLoop beyond, kNetErrorRedirectElsewhere for
// another address). How the request ended, and where it went, is left
// for the waiting thread in LastTransferOutcome() (TransferEnd.h).

// Up to five tries (see ShouldStopTrying); reads the body of a status-200
// reply to its end into the raw buffer with its terminating zero (a body
// that does not fit is refused). Returns the last
// read's result (non-zero = success); raw, length and lastError are set. The
// progress window's cancel flag ends it before a try. Both values of
// readAll read to the end of the body, so that an archive arrives whole.
uint32_t DownloadUrlToBuffer(const char* url, bool readAll);
// The download as Shift-JIS text (see ShiftJisTextOfDownload); null on failure.
const uint8_t* DownloadUrlAsShiftJis(const char* url, uint32_t* outLength, bool convert, bool readAll);
// The maker's server with the service account. Status 200 and 401 both
// return the raw buffer with the body (outError = the status); others, and
// failed calls, give null with the status or error in outError.
const uint8_t* HttpGetFromLantryServer(const char* path, uint32_t* outLength, uint32_t* outError);
// A settings package into localFile; only a complete body replaces the
// file. False on failure, with the error in g_settingsDownloadError.
bool HttpGetSettingsPackage(const char* path, const char* localFile);
extern uint32_t g_settingsDownloadError;
// The classic data service with the user's id and password.
const uint8_t* HttpGetFromDataService(const char* user, const char* password, const char* path,
                                      uint32_t* outLength, uint32_t* outError);
// The second data service: "/?hashcd=<hash><suffix>" on the given host, at
// the service's port, at least kDataService2SpacingMs after the previous
// request.
const uint8_t* HttpGetFromDataService2(const char* host, const char* hash, const char* suffix,
                                       uint32_t* outLength, uint32_t* outError);
// The second data service's login request (path "/?userid=...") on its
// login host: one read of at most capacity - 1 bytes into reply,
// zero-terminated. 0, or the error of the failing call (logged).
uint32_t HttpGetDataService2Login(const char* path, char* reply, uint32_t capacity, uint32_t* outLength);

// --- Portable rules of the helpers --------------------------------------------

constexpr int kDownloadTries = 5;
// After try tryNumber (1 = the first): stop on success, on 12007 (no name)
// or 12029 (no connection), when the user stopped, the body was too large,
// a redirect looped or went elsewhere, or the server answered with a status other than 200 (a page of an error
// is refused, never kept; another try brings the same), on a time-out
// (12002) from the second try on, and after the fifth try.
bool ShouldStopTrying(bool succeeded, uint32_t error, int tryNumber);
// How much one read may ask for: the free room less one for the
// terminating zero, at most perRead (0 = no such limit).
uint32_t ReadRoom(uint32_t length, uint32_t capacity, uint32_t perRead);
// The data services' work buffer: doubled when full, never beyond limit;
// 0 when it is already at the limit (the body is then cut).
size_t NextWorkBufferSize(size_t current, size_t limit);
// A status text of three decimal digits from 100 to 599 (blanks around
// allowed) as a number; false for anything else, which is an unexpected
// reply, not status 0 (Wine's WinINet reports a status line whose code is
// text as "0").
bool ParseStatusText(const char* text, uint32_t* status);
// "http://host[:port]/path" as its parts (port 80 when none is given);
// false when it is no such URL or a part does not fit.
bool SplitHttpUrl(const char* url, char* host, size_t hostSize, uint16_t* port, char* path, size_t pathSize);
// Sleeps (through the platform) for the rest of the data services' spacing
// and notes the request's tick count. Forget... starts afresh (tests).
void SpaceDataService2Request();
void ForgetDataService2Request();

// The downloaded raw buffer as text: without convert the raw buffer as it
// is; with convert, null when longer than kShiftJisSourceLimit, else
// ISO-2022-JP converted into the converted buffer, EUC-JP converted through
// ISO-2022-JP back into raw, Shift-JIS and 7-bit text as they are. Null
// when a conversion does not fit.
const uint8_t* ShiftJisTextOfDownload(uint32_t* outLength, bool convert);

// --- Messages ---------------------------------------------------------------

// Shows why a file of the maker's server could not be fetched (caption
// "Velmora22", stop icon); no error text when error <= 0. Inside a run
// (RunReport.h) the failure goes into the run's summary instead.
void ShowLantryServerError(const char* label, int32_t error);
// Leaves the second data service's connection message in
// g_serviceMessageText (the host given, else the login host, and the port
// in use); shows nothing.
void ShowDataService2Error(int32_t error, const char* host = nullptr);
constexpr size_t kServiceMessageBytes = 1024;
extern char g_serviceMessageText[kServiceMessageBytes];
// Start-up: empties the data services' message text.
void ClearServicePassText();

// The desktop folder (empty text and false when there is none).
bool GetDesktopFolder(char* out, size_t size);
