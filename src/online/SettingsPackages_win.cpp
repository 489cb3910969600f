/*
 * Fetches the list of settings packages, shows it in a modeless window and downloads, unpacks and
 * applies the package the user picks. Opening the window tries HTTP, then passive and active FTP,
 * until one way gives a list; each runs off the window's thread into a block of its own, and a
 * finished result is copied to g_settingsPackages and sorted. The window's handlers filter that
 * table by the password and keep the pick in chosenName, from which the download builds its paths.
 * s_window holds the handles of the one open window and is cleared when it is destroyed. The
 * download folder is emptied before a download and again after it, whether it worked or not.
 */
#include "online/SettingsPackages_win.h"

#include "../../resources/ResourceIds.h"
#include "analysis/Groups.h"
#include "online/CommLog.h"
#include "online/FailureCause.h"
#include "online/HttpHelpers.h"
#include "online/HttpHelpersTexts.h"
#include "online/RequestRun.h"
#include "online/RequestSockets_win.h"
#include "online/ServiceAddress.h"
#include "online/SettingsApply.h"
#include "online/SettingsPackagesTexts.h"
#include "online/ZipExtract.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kListAgent[] = "VM 2002";
constexpr DWORD kListTimeoutMs = 30000;
constexpr DWORD kStatusOk = 200;
// The Windows code for "no more files": from the first FTP search it means that the folder holds
// no match, not that the search failed.
constexpr DWORD kErrorNoMoreFiles = 18;
constexpr size_t kErrorTextBytes = 192;

struct WindowState {
    HWND window;
    HWND passwordEdit;
    HWND packageList;
    HWND downloadButton;
    // The edit control's own procedure, to which the replacement passes on what it does not handle
    // and which is put back before the control goes.
    WNDPROC previousEditProc;
};
WindowState s_window = {};

// One fetch's handles, closed together.
struct ListHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    HINTERNET find = nullptr;
    // Closes the handles from the innermost to the session they were opened from. Handles that
    // were not reached are null and skipped, so each early return of a fetch may leave the closing
    // to this.
    ~ListHandles()
    {
        for (HINTERNET handle : {find, request, connection, session})
            if (handle) InternetCloseHandle(handle);
    }
};

// Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
uint32_t Since(uint32_t started) { return PlatformTickCount() - started; }

// Must run before a connection is opened, because WinINet handles take over the options their
// session has at that time.
void SetListTimeouts(HINTERNET session)
{
    DWORD timeout = kListTimeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(session, option, &timeout, sizeof timeout);
}

// The body into a 262,144-byte buffer (at most one byte less, zero behind).
int32_t ReadListReply(HINTERNET request, PackageNameSlot* names, int32_t maximum, uint32_t* error)
{
    char* body = static_cast<char*>(malloc(kSettingsListReplyBytes));
    // A shortage of memory is reported like an unusable reply, so the caller goes on to the next
    // way.
    if (!body) {
        *error = 1;
        return -1;
    }
    uint32_t length = 0;
    for (;;) {
        // One byte is held back for the closing zero. When the buffer is full, room is 0 and the
        // loop ends before a read of no bytes is asked for.
        const DWORD room = kSettingsListReplyBytes - 1 - length;
        DWORD got = 0;
        if (room == 0 || !InternetReadFile(request, body + length, room, &got) || got == 0) break;
        length += got;
    }
    body[length] = 0;
    // If nothing arrived, length is 0 and the parser gives -1 with error 1.
    const int32_t taken = ParsePackageListReply(body, length, names, maximum, error);
    free(body);
    return taken;
}

// Each handle goes into the caller's ListHandles as soon as it is opened, so the error returns
// need no closing of their own. Every failure leaves a nonzero error and a log entry, except that
// a missing answer from the parser is logged at the end.
int32_t FetchOverHttp(HINTERNET session, ListHandles* handles, PackageNameSlot* names, int32_t maximum,
                      uint32_t started, uint32_t* error)
{
    const ServiceAddress lantry = GetServiceAddress(Service::Lantry);
    const char* label = kTextLabelSettingsPackage;
    // The converted wide strings are temporaries that live until the call returns, so their
    // pointers are good for this call only.
    handles->connection =
        InternetConnectW(session, WideFromCp932(lantry.host).c_str(), lantry.port, WideFromCp932(kSettingsListUser).c_str(),
                         WideFromCp932(kSettingsListPassword).c_str(), INTERNET_SERVICE_HTTP, 0, 0);
    if (!handles->connection) {
        *error = LogLastNetError(label, lantry.host, lantry.port, "InternetConnect", 1);
        return -1;
    }
    // Both flags keep the cache out: the list is read from the server and not stored, so a newly
    // published package shows up at once.
    handles->request = HttpOpenRequestW(handles->connection, L"GET", WideFromCp932(kSettingsListPath).c_str(),
                                        L"HTTP/1.1", nullptr, nullptr,
                                        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (!handles->request) {
        *error = LogLastNetError(label, lantry.host, lantry.port, "HttpOpenRequest", 1);
        return -1;
    }
    if (!HttpSendRequestW(handles->request, nullptr, 0, nullptr, 0)) {
        *error = LogLastNetError(label, lantry.host, lantry.port, "HttpSendRequest(list.php)", 1);
        return -1;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    // With the number flag the status arrives as a DWORD, not as text. If it cannot be read it
    // counts as 0 and is reported as error 1.
    if (!HttpQueryInfoW(handles->request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        status = 0;
    // The status itself becomes the error, so a missing page is shown to the user as 404.
    if (status != kStatusOk) {
        *error = status ? status : 1;
        WriteCommLog(label, lantry.host, lantry.port, kTextWayHttp, *error, Since(started), kTextExtraHttpStatus);
        return -1;
    }
    const int32_t taken = ReadListReply(handles->request, names, maximum, error);
    if (taken < 0) WriteCommLog(label, lantry.host, lantry.port, kTextWayHttp, *error, Since(started), nullptr);
    return taken;
}

// Passive and active mode differ only in the connection flag and the label in the log. An empty
// folder gives 0, which ends the search for a working way just as a filled one does.
int32_t FetchOverFtp(HINTERNET session, ListHandles* handles, bool passive, PackageNameSlot* names,
                     int32_t maximum, uint32_t started, uint32_t* error)
{
    const ServiceAddress ftp = GetServiceAddress(Service::FtpList);
    const char* label = kTextLabelSettingsPackage;
    const char* way = PackageListWayLabel(static_cast<int32_t>(passive ? PackageListWay::FtpPassive : PackageListWay::FtpActive));
    handles->connection = InternetConnectW(session, WideFromCp932(ftp.host).c_str(), ftp.port,
                                           WideFromCp932(kFtpListUser).c_str(), WideFromCp932(kFtpListPassword).c_str(),
                                           INTERNET_SERVICE_FTP, passive ? INTERNET_FLAG_PASSIVE : 0, 0);
    if (!handles->connection) {
        *error = LogLastNetError(label, ftp.host, ftp.port, way, 1);
        return -1;
    }
    // The search pattern below has no folder, so the server's current folder must be set first.
    if (!FtpSetCurrentDirectoryW(handles->connection, WideFromCp932(kSettingsFtpFolder).c_str())) {
        *error = LogLastNetError(label, ftp.host, ftp.port, "FtpSetCurrentDirectory", 1);
        return -1;
    }
    WIN32_FIND_DATAW found;
    handles->find = FtpFindFirstFileW(handles->connection, L"*.zip", &found, INTERNET_FLAG_RELOAD, 0);
    if (!handles->find) {
        // Read at once, since a later call could overwrite the thread's last error.
        const DWORD failure = GetLastError();
        if (failure == kErrorNoMoreFiles) return 0;
        *error = failure ? failure : 1;
        WriteCommLog(label, ftp.host, ftp.port, "FtpFindFirstFile", *error, Since(started), way);
        return -1;
    }
    int32_t taken = 0;
    // The first search has already filled found, so the body runs before maximum is tested and
    // maximum must be at least 1. After that, testing the count first spares a search whose result
    // would have no slot.
    do {
        // Twice the size of a slot, so a name somewhat too long can still be converted whole and
        // then be refused for its length, not stored cut.
        char name[kSettingsPackageNameBytes * 2];
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A name that does not fit a slot, or is no plain name, is skipped
        // like such a line of the HTTP reply.
        if (WideToCp932(found.cFileName, name, sizeof name) && IsUsableFtpPackageEntry(name, isFolder))
            snprintf(names[taken++], kSettingsPackageNameBytes, "%s", name);
    } while (taken < maximum && InternetFindNextFileW(handles->find, &found));
    return taken;
}

// The array reference fixes the size at compile time. The errors stand in the order of the ways,
// HTTP, passive and active FTP, which the three places of the message must follow.
void ShowListFailure(const uint32_t (&errors)[kPackageListWays])
{
    char texts[kPackageListWays][kErrorTextBytes];
    for (int way = 0; way < kPackageListWays; ++way) FormatErrorNumber(texts[way], sizeof texts[way], errors[way]);
    char message[1024];
    snprintf(message, sizeof message, kTextPackageListFailed, texts[0], texts[1], texts[2]);
    ShowMessageText(GetMainWindowRef(), message, kTextPackageListCaption, MB_OK | MB_ICONSTOP);
}

void CenterOnMainWindow(HWND window)
{
    RECT main = {};
    RECT own = {};
    HWND owner = static_cast<HWND>(GetMainWindowRef());
    if (!owner || !GetWindowRect(owner, &main) || !GetWindowRect(window, &own)) return;
    // With a main window from 100 to 900 and a dialog 300 wide, left is 100 + (800 - 300) / 2 =
    // 350.
    const int left = main.left + ((main.right - main.left) - (own.right - own.left)) / 2;
    const int top = main.top + ((main.bottom - main.top) - (own.bottom - own.top)) / 2;
    // SWP_NOSIZE makes the two zeros for width and height count for nothing.
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The edit field limits characters, while the filter compares bytes. Nineteen characters can take
// 38 bytes in code page 932, hence the doubled buffer and the cut afterwards.
void ReadPassword()
{
    wchar_t wide[kSettingsPasswordBytes];
    GetWindowTextW(s_window.passwordEdit, wide, static_cast<int>(kSettingsPasswordBytes));
    char text[kSettingsPasswordBytes * 2] = {};
    WideToCp932(wide, text, sizeof text);
    // At most 19 bytes, never half of a double-byte character.
    const size_t length = Cp932CutLength(text, strlen(text), kSettingsPasswordBytes - 1);
    memcpy(g_settingsPackages.passwordText, text, length);
    g_settingsPackages.passwordText[length] = 0;
}

// The password is read before the refill because the filter works from passwordText. Clearing the
// rows is needed since the refill only appends, and it drops the selection too, so the download
// button goes off until a row is picked again.
void RefreshForPassword()
{
    ReadPassword();
    SendMessageW(s_window.packageList, LB_RESETCONTENT, 0, 0);
    FillSettingsPackageList(s_window.packageList);
    EnableWindow(s_window.downloadButton, FALSE);
}

LRESULT CALLBACK SettingsPasswordEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Enter applies the password and is kept from the edit control; all other messages go on to
    // its former procedure.
    if (message == WM_CHAR && wParam == '\r') {
        RefreshForPassword();
        return 0;
    }
    if (s_window.previousEditProc) return CallWindowProcW(s_window.previousEditProc, edit, message, wParam, lParam);
    return DefWindowProcW(edit, message, wParam, lParam);
}

void InitWindow(HWND dialog)
{
    // Cleared before the list is filled below, so that a password from an earlier opening does not
    // filter the new window.
    g_settingsPackages.passwordText[0] = 0;
    s_window.window = dialog;
    s_window.passwordEdit = GetDlgItem(dialog, IDC_SETTINGS_PASSWORD);
    s_window.packageList = GetDlgItem(dialog, IDC_SETTINGS_PACKAGES);
    s_window.downloadButton = GetDlgItem(dialog, IDC_SETTINGS_DOWNLOAD);
    EnableWindow(s_window.downloadButton, FALSE);
    // Counts characters without the closing zero; ReadPassword still cuts to bytes.
    SendMessageW(s_window.passwordEdit, EM_LIMITTEXT, kSettingsPasswordBytes - 1, 0);
    s_window.previousEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(s_window.passwordEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SettingsPasswordEditProc)));
    FillSettingsPackageList(s_window.packageList);
}

// Runs on WM_DESTROY, when the child controls still exist, so the edit control gets its own
// procedure back before it is destroyed. Zeroing s_window afterwards lets the next opening create
// a new window.
void ForgetWindow()
{
    if (s_window.previousEditProc && s_window.passwordEdit)
        SetWindowLongPtrW(s_window.passwordEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_window.previousEditProc));
    s_window = {};
}

void ChoosePackage()
{
    // The row number is used directly as an index into shownNames. That holds because the rows are
    // added in that order, so the list box must not sort them itself.
    const LRESULT index = SendMessageW(s_window.packageList, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR || index < 0 || index >= g_settingsPackages.shownCount) {
        EnableWindow(s_window.downloadButton, FALSE);
        return;
    }
    // The full name is copied, since the row shows only the title and a later filter run rewrites
    // shownNames.
    snprintf(g_settingsPackages.chosenName, sizeof g_settingsPackages.chosenName, "%s",
             g_settingsPackages.shownNames[index]);
    EnableWindow(s_window.downloadButton, TRUE);
}

void ShowDownloadFailure(uint32_t error)
{
    char text[kErrorTextBytes];
    FormatFailureCause(error, text, sizeof text);
    char message[768];
    snprintf(message, sizeof message, kTextPackageDownloadFailed, text);
    ShowMessageText(nullptr, message, kTextPackageDownloadCaption, MB_OK | MB_ICONSTOP);
}

struct DatFiles {
    std::vector<std::string> names;
};

bool CollectDatFile(const char* name, bool isFolder, void* context)
{
    const size_t length = strlen(name);
    // The length test leaves out a file named just ".dat". The name is stored as a string of its
    // own and does not depend on the lister's buffer.
    if (!isFolder && length > 4 && _stricmp(name + length - 4, ".dat") == 0)
        static_cast<DatFiles*>(context)->names.push_back(name);
    return true;
}

// One way of fetching the list, run off the window's thread.
struct ListFetch {
    int32_t way;
    int32_t result;
    uint32_t error;
    uint32_t elapsed;
    // 1024 slots of 128 bytes, 131,072 in all. The fetch writes here and not into the live table,
    // which an unfinished fetch therefore leaves as it was.
    PackageNameSlot names[kMaxSettingsPackages];
};

// Runs on the other thread and reaches its input and results only through the block, never through
// s_window or the package table.
void RunListFetch(void* block)
{
    ListFetch* fetch = static_cast<ListFetch*>(block);
    fetch->result = FetchSettingsPackageList(fetch->way, fetch->names, kMaxSettingsPackages, &fetch->error,
                                             &fetch->elapsed);
}

// The list by one way into the package table; a way that the wait gave up
// on (its deadline, or the user's 中止) is logged with its server and fails.
int32_t FetchListByWay(int32_t way, uint32_t* error)
{
    // Static because the block is over 128 KB, much for a stack. There is one for the whole
    // program, so this function must not be entered twice at a time.
    static ListFetch fetch;
    fetch.way = way;
    fetch.result = -1;
    fetch.error = 0;
    const RequestEnd end = RunCallOffThread(RunListFetch, &fetch, sizeof fetch);
    // The block's results count only after a finished call; otherwise the error comes from how the
    // wait ended.
    if (end != RequestEnd::Finished) {
        *error = ErrorOfRequestEnd(end);
        const bool http = way == static_cast<int32_t>(PackageListWay::Http);
        const ServiceAddress server = GetServiceAddress(http ? Service::Lantry : Service::FtpList);
        WriteCommLog(kTextLabelSettingsPackage, server.host, server.port, PackageListWayLabel(way), *error, 0, nullptr);
        return -1;
    }
    *error = fetch.error;
    // Both arrays have the same size and are copied whole, but only the first result names are
    // valid. The caller sets the count.
    if (fetch.result > 0) memcpy(g_settingsPackages.names, fetch.names, sizeof fetch.names);
    return fetch.result;
}

// The list's and the package's waits show the progress window, whose 中止
// ends them at once.
void OpenStoppableWait(const char* text)
{
    OpenProgressWindow(nullptr, true, 0, 1);
    SetProgressText(text);
}

void EmptyDownloadFolder()
{
    // The folder's path is relative, so the deletion would go to another place if the data root
    // were not current.
    MakeDataRootCurrent();
    DeleteFolderTree(kSettingsDownloadPrefix, false);
}

}  // namespace

// Null before the dialog is initialised and again after it is destroyed.
HWND GetSettingsDownloadWindow() { return s_window.window; }

// Fetches by one way, on whichever thread calls it. The result is the number of names, possibly 0,
// or -1 with the reason in error; elapsed is set in both cases.
int32_t FetchSettingsPackageList(int32_t mode, PackageNameSlot* names, int32_t maximum, uint32_t* error,
                                 uint32_t* elapsed)
{
    const uint32_t started = PlatformTickCount();
    *error = 0;
    *elapsed = 0;
    int32_t result = -1;
    // The list over HTTP goes to a port that downloads and probes may shut
    // when they end: its claim keeps them from doing so while it is read.
    const bool overHttp = mode == static_cast<int32_t>(PackageListWay::Http);
    PortClaim claim;
    TakePortClaim(&claim, overHttp ? GetServiceAddress(Service::Lantry).port : 0);
    {
        // This inner block closes the connection handles before the port claim is given back.
        // Without it they would stay open until the function returns, after the port may already
        // be shut.
        ListHandles handles;
        handles.session = InternetOpenW(WideFromCp932(kListAgent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (!handles.session) {
            *error = LogLastNetError(kTextLabelSettingsPackage, GetServiceAddress(Service::Lantry).host, 0, "InternetOpen", 1);
        } else {
            SetListTimeouts(handles.session);
            if (overHttp)
                result = FetchOverHttp(handles.session, &handles, names, maximum, started, error);
            else
                result = FetchOverFtp(handles.session, &handles, mode == static_cast<int32_t>(PackageListWay::FtpPassive),
                                      names, maximum, started, error);
        }
    }
    GivePortClaimBack(&claim);
    if (result >= 0) *error = 0;
    *elapsed = Since(started);
    return result;
}

// Appends to the list box, so a caller that refills it must clear it first. Rows show only the
// part before the first dot; packages with equal titles are still told apart by their row numbers.
void FillSettingsPackageList(HWND list)
{
    FilterSettingsPackages(&g_settingsPackages);
    for (int32_t k = 0; k < g_settingsPackages.shownCount; ++k) {
        char title[256];
        PackageTitle(g_settingsPackages.shownNames[k], title, sizeof title);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(title).c_str()));
    }
}

// True only if the package was applied. The sequence is empty the folder, fetch, unpack, apply,
// empty again; each step relies on the one before, and a failure ends it with the folder emptied.
// The package comes from chosenName, not from the list box.
bool DownloadSettingsPackage(HWND)
{
    EmptyDownloadFolder();
    char requestPath[kSettingsPackagePathBytes];
    char localPath[kSettingsPackagePathBytes];
    if (!BuildPackagePaths(g_settingsPackages.chosenName, requestPath, localPath)) {
        ShowDownloadFailure(kNetErrorUnexpectedReply);
        return false;
    }
    // The zip is saved inside this folder, so the folder has to exist before the request starts.
    PlatformCreateFolder(kSettingsDownloadFolder);
    OpenStoppableWait(kTextDownloadingPackage);
    const bool fetched = HttpGetSettingsPackage(requestPath, localPath);
    CloseProgressWindow();
    // A failed or stopped download or unpack leaves nothing of the package
    // behind; the user who stopped it needs no box.
    if (!fetched) {
        EmptyDownloadFolder();
        if (g_settingsDownloadError != kNetErrorStopped) ShowDownloadFailure(g_settingsDownloadError);
        return false;
    }
    // The zip's path and the unpack folder are both relative to the data root.
    MakeDataRootCurrent();
    if (!ExtractZipToFolder(localPath, kSettingsDownloadPrefix, false, kPackageUnpackLimits)) {
        EmptyDownloadFolder();
        ShowMessageText(nullptr, kTextPackageUnpackFailed, kTextPackageUnpackCaption, MB_OK | MB_ICONSTOP);
        return false;
    }
    char folder[256];
    // The files are looked for in a folder named after the zip: "TMPDOWN\Title.abc.zip" leads to
    // "TMPDOWN\Title.abc".
    PackageFolderOfPath(localPath, folder, sizeof folder);
    DatFiles files;
    PlatformListFolder(folder, CollectDatFile, &files);
    std::vector<std::string> paths;
    for (const std::string& name : files.names) paths.push_back(std::string(folder) + "\\" + name);
    // Built in a second pass because the pointers lead into the strings of paths: adding to paths
    // later could move them and leave the pointers dangling. Both vectors must outlive the apply
    // call.
    std::vector<const char*> pathTexts;
    for (const std::string& path : paths) pathTexts.push_back(path.c_str());
    // A package with one file the program would not load is refused whole
    // (told by the check, which names the file) and leaves nothing behind.
    const bool applied = ApplySettingsPackage(pathTexts.data(), static_cast<int>(pathTexts.size()));
    // Only now, because applying reads the files from this folder.
    EmptyDownloadFolder();
    return applied;
}

INT_PTR CALLBACK SettingsDownloadDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitWindow(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SETTINGS_PASSWORD:
            // Leaving the field has the same effect as Enter, so the list matches the typed
            // password before the user picks from it.
            if (HIWORD(wParam) == EN_KILLFOCUS) RefreshForPassword();
            return TRUE;
        case IDC_SETTINGS_PACKAGES:
            if (HIWORD(wParam) == LBN_SELCHANGE) ChoosePackage();
            return TRUE;
        case IDC_SETTINGS_DOWNLOAD:
            // The question says the files arrived: not after a package that
            // failed or was refused.
            if (DownloadSettingsPackage(dialog) &&
                ShowMessageText(nullptr, kTextPackagesDoneQuestion, kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDYES)
                DestroyWindow(dialog);
            return TRUE;
        case IDCANCEL:
            // A modeless dialog is ended with DestroyWindow; EndDialog is meant for modal ones.
            DestroyWindow(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        ForgetWindow();
        return FALSE;
    }
    return FALSE;
}

// The refusals and the check for an open window come before the fetch, so those cases leave the
// table and its list untouched. An open window is brought to the front with the list it has.
void OpenSettingsDownloadWindow()
{
    HWND main = static_cast<HWND>(GetMainWindowRef());
    if (g_groupEditCopyInUse) {
        ShowMessageText(main, kTextSimulatorParametersShown, kProgramTitle, MB_OK);
        return;
    }
    if (IsTimeBackModeOn()) {
        ShowMessageText(main, kTextTimeBackRefusal, kProgramTitle, MB_OK);
        return;
    }
    if (s_window.window && IsWindow(s_window.window)) {
        ShowWindow(s_window.window, SW_SHOWNORMAL);
        SetForegroundWindow(s_window.window);
        return;
    }
    g_settingsPackages.count = 0;
    uint32_t errors[kPackageListWays] = {};
    int32_t result = -1;
    OpenStoppableWait(kTextFetchingPackageList);
    bool stopped = false;
    // A negative result moves on to the next way; 0 or more ends the loop. If HTTP fails with 404
    // and passive FTP finds 12 names, errors[0] is 404, result is 12 and active FTP is not tried.
    // A stop by the user ends the loop as well.
    for (int way = 0; way < kPackageListWays && result < 0 && !stopped; ++way) {
        result = FetchListByWay(way, &errors[way]);
        stopped = errors[way] == kNetErrorStopped;
    }
    // Closed before any message box, so the progress window does not stand beside it.
    CloseProgressWindow();
    if (stopped) return;   // logged; the user knows
    if (result < 0) {
        ShowListFailure(errors);
        return;
    }
    // Count and order must be settled before the dialog is created: WM_INITDIALOG runs inside
    // CreateDialogParamW and fills the list box from this table.
    g_settingsPackages.count = result;
    SortSettingsPackageNames(g_settingsPackages.names, result);
    HWND window = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS_DOWNLOAD), main,
                                     SettingsDownloadDlgProc, 0);
    if (!window) return;
    // Moved before it is shown, so the window does not jump on the screen.
    CenterOnMainWindow(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}
