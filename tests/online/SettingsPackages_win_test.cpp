// The settings-package list over WinINet against the local stand-ins (the
// maker's HTTP server with Basic authentication, and the FTP list server in
// passive and active mode), and a package downloaded, unpacked and applied
// into a temporary data folder.
#include "OnlineTestSupport.h"
#include "../../resources/ResourceIds.h"
#include "StandIns.h"

#include "chart/Memos.h"
#include "observers/UiEventLog.h"
#include "online/CommLog.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/RequestRun.h"
#include "online/SettingsApply.h"
#include "online/SettingsApplyTexts.h"
#include "online/SettingsPackages.h"
#include "online/SettingsPackagesTexts.h"
#include "online/SettingsPackages_win.h"
#include "online/ZipExtract.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include "fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kListPath[] = "/support/download/dl_service/list.php?k=mt47qzv5382";
// User and password in the form Basic authentication joins them. The list and the package files
// use different accounts, so a test must offer each reply under the matching one.
constexpr char kListAccount[] = "vmsets:Lx7q2Rw9Kp";
constexpr char kPackageAccount[] = "vm2002:lantry-files";

// Builds the bytes of a memo file with one record: the header with the count 1 and the record
// size, then the record at kMemoHeaderBytes. The record starts out zeroed, so its fromDefault is 0
// in the file; a test that finds 1 after the download knows that the applying set it.
std::string MemoFile(const char* text)
{
    std::string bytes(static_cast<size_t>(MemoFileBytes(1)), '\0');
    const int32_t header[2] = {1, kMemoRecordBytes};
    memcpy(&bytes[0], header, sizeof header);
    MemoRecord memo = {};
    memo.code = PackCode('7', '2', '0', '3');
    memo.anchorDate = PackDate(2024, 3, 1);
    snprintf(memo.text, sizeof memo.text, "%s", text);
    memcpy(&bytes[kMemoHeaderBytes], &memo, sizeof memo);
    return bytes;
}

class SettingsPackagesWin : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        // The skip leaves only this SetUp. A derived fixture has to ask IsSkipped() before it goes
        // on with its own.
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        ASSERT_TRUE(AllocateDownloadBuffers());
        // Message boxes are recorded in g_uiEventLog instead of being shown; without this a test
        // would wait for somebody to answer them.
        g_uiRecordOnly = true;
        ResetUiEventLog();
        names_.reset(new PackageNameSlot[kMaxSettingsPackages]);
        ftpFolder_ = std::string(getenv("VELMORA_STANDIN_FOLDER")) + "/ftp/web/lno/support/download/dl_service";
        std::filesystem::create_directories(ftpFolder_);
    }
    // Also runs after a skipped SetUp, when no buffers were allocated and the environment variable
    // may be missing; hence the test for null before a string is made of it.
    void TearDown() override
    {
        FreeDownloadBuffers();
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not end the test here.
        std::error_code ignored;
        std::filesystem::remove_all(std::string(getenv("VELMORA_STANDIN_FOLDER") ? getenv("VELMORA_STANDIN_FOLDER") : "") + "/ftp",
                                    ignored);
        UserFoldersTest::TearDown();
    }
    // Returns the number of names, or -1 with the reason in *error. The names land in names_,
    // which holds kMaxSettingsPackages slots, so maximum must not go beyond that.
    int32_t Fetch(PackageListWay way, uint32_t* error, int32_t maximum = kMaxSettingsPackages)
    {
        uint32_t elapsed = 0;
        return FetchSettingsPackageList(static_cast<int32_t>(way), names_.get(), maximum, error, &elapsed);
    }
    // The content does not matter: the tests only list the folder and never fetch these files.
    void PutFtpFile(const std::string& name) { WriteFile(ftpFolder_ + "/" + name, "zip"); }

    StandIns standIns_;
    std::unique_ptr<PackageNameSlot[]> names_;
    std::string ftpFolder_;
};

TEST_F(SettingsPackagesWin, TheHttpListAnswersTheChallengeWithTheListAccount)
{
    // A reply gives the host, the path, the status, the body and the account it asks for.
    standIns_.SetReplies({{"lantry", kListPath, 200, "a.pw.1.zip\r\nnotes.txt\r\n\r\nB.PW.ZIP", kListAccount}});
    uint32_t error = 9;
    ASSERT_EQ(Fetch(PackageListWay::Http, &error), 2);
    EXPECT_EQ(error, 0u);
    // The names keep the reply's order and their case; fetching does not sort them.
    EXPECT_STREQ(names_[0], "a.pw.1.zip");
    EXPECT_STREQ(names_[1], "B.PW.ZIP");
    const std::vector<StandInRequest> requests = standIns_.Requests();
    ASSERT_FALSE(requests.empty());
    // The last request is looked at because a first one may come without the account and be
    // answered by the challenge.
    EXPECT_EQ(requests.back().agent, "VM 2002");
    EXPECT_EQ(requests.back().authorization, BasicAuthorization(kListAccount));
}

TEST_F(SettingsPackagesWin, HttpFailuresGiveTheStatusOrError1AndALogLine)
{
    // A status other than 200 is passed on as the error itself; a 200 whose body is no list gives
    // error 1 instead. So 404 gives 404, while the page and the empty body give 1.
    struct Row {
        int status;
        std::string body;
        uint32_t error;
    } rows[] = {{404, "no", 404}, {200, "<html>a.pw.zip</html>", 1}, {200, "", 1}};
    for (const Row& row : rows) {
        // The right account is offered in every row, so no 401 can hide the failure that is meant.
        standIns_.SetReplies({{"lantry", kListPath, row.status, row.body, kListAccount}});
        uint32_t error = 0;
        EXPECT_EQ(Fetch(PackageListWay::Http, &error), -1) << row.status << row.body;
        EXPECT_EQ(error, row.error) << row.body;
    }
    EXPECT_NE(FileText(LogPath()).find(kTextWayHttp), std::string::npos);
}

TEST_F(SettingsPackagesWin, AWrongAccountIsStatus401)
{
    standIns_.SetReplies({{"lantry", kListPath, 200, "a.pw.zip", "someone:else"}});
    uint32_t error = 0;
    EXPECT_EQ(Fetch(PackageListWay::Http, &error), -1);
    EXPECT_EQ(error, 401u);
}

TEST_F(SettingsPackagesWin, FtpListsPlainZipNamesInBothModes)
{
    if (getenv("VELMORA_FTPLIST_URL") == nullptr) GTEST_SKIP() << "no FTP stand-in (python3-pyftpdlib)";
    PutFtpFile("a.pw.zip");
    PutFtpFile("b.pw.1.zip");
    PutFtpFile("readme.txt");
    // 134 characters with the extension, too long for a slot; like the text file it must be left
    // out without failing the list.
    PutFtpFile(std::string(130, 'n') + ".zip");
    // A folder whose name ends in .zip tells whether entries are judged by their kind and not by
    // the name alone.
    std::filesystem::create_directories(ftpFolder_ + "/folder.zip");
    for (PackageListWay way : {PackageListWay::FtpPassive, PackageListWay::FtpActive}) {
        uint32_t error = 9;
        const int32_t count = Fetch(way, &error);
        ASSERT_EQ(count, 2) << static_cast<int>(way);
        EXPECT_EQ(error, 0u);
        std::vector<std::string> got = {names_[0], names_[1]};
        // The server decides the order of an FTP listing, so the names are sorted before they are
        // compared.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"a.pw.zip", "b.pw.1.zip"}));
    }
    uint32_t error = 0;
    // Two packages fit the rules, but there is room for one: the list is cut at the maximum and
    // still counts as a success.
    EXPECT_EQ(Fetch(PackageListWay::FtpPassive, &error, 1), 1);
}

TEST_F(SettingsPackagesWin, AnFtpFolderWithoutPackagesIsAnEmptyList)
{
    if (getenv("VELMORA_FTPLIST_URL") == nullptr) GTEST_SKIP() << "no FTP stand-in (python3-pyftpdlib)";
    uint32_t error = 9;
    // SetUp created the folder and nothing was put into it, so this listing is empty and not a
    // missing path.
    const int32_t result = Fetch(PackageListWay::FtpPassive, &error);
    // Windows ends an empty listing with error 18; Wine's WinINet reports no
    // error at all, which counts as error 1 (a failed way).
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (underWine) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(error, 1u);
    } else {
        // 0 is a good list without names and must stay apart from -1, which says that the way
        // failed.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, 0u);
    }
}

// --- A package into a data folder ---------------------------------------------

class SettingsPackageDownload : public SettingsPackagesWin {
protected:
    void SetUp() override
    {
        SettingsPackagesWin::SetUp();
        // Without this the rest would run after a skip in the base SetUp, which returns only from
        // itself.
        if (IsSkipped()) return;
        data_ = MakeTemporaryFolder("velmora-pkg");
        SetDataRoot(data_.c_str());
        MakeDataRootCurrent();
        // The table starts with no records, so in the tests below a count of 0 means that nothing
        // was applied.
        g_memoTable = AllocateMemoTable(0);
        SetSettingsApplyHooks({});
    }
    // The parts of this fixture go first and the base last, the reverse of SetUp. After a skip
    // data_ is still empty, and the check keeps RemoveFolderTree from being called with an empty
    // path.
    void TearDown() override
    {
        FreeMemoTable(g_memoTable);
        g_memoTable = nullptr;
        if (!data_.empty()) RemoveFolderTree(data_);
        SettingsPackagesWin::TearDown();
    }
    void Offer(const std::string& name, const std::vector<ZipWriterMember>& members, int status = 200)
    {
        const std::string archive = data_ + "\\built.zip";
        ASSERT_TRUE(WriteZipArchive(archive, members));
        standIns_.SetReplies({{"lantry", std::string("/support/download/dl_service/") + name, status,
                               FileText(archive), status == 401 ? "-" : kPackageAccount}});
        std::filesystem::remove(archive);
        snprintf(g_settingsPackages.chosenName, sizeof g_settingsPackages.chosenName, "%s", name.c_str());
    }
    // A TMPDOWN that was never created counts as empty too, so the check also fits a download that
    // failed before it had anything to store.
    bool DownloadFolderIsEmpty() const
    {
        const std::string folder = data_ + "\\TMPDOWN";
        return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
    }
    std::string data_;
};

TEST_F(SettingsPackageDownload, ThePackageFoldersFilesAreAppliedAndTheFolderEmptied)
{
    // Both files lie in x.pw.1, the archive's name without .zip; that is the folder whose files
    // are applied.
    Offer("x.pw.1.zip", {{"x.pw.1/memo.dat", MemoFile("package memo")}, {"x.pw.1/readme.txt", "hi"}});
    DownloadSettingsPackage(nullptr);
    ASSERT_EQ(g_memoTable->count, 1);
    EXPECT_STREQ(MemoRecords(g_memoTable)[0].text, "package memo");
    // The file itself carries 0 here, so the mark was set while the memo was taken over.
    EXPECT_EQ(MemoRecords(g_memoTable)[0].fromDefault, 1);
    EXPECT_TRUE(std::filesystem::exists(data_ + "\\memo.dat"));
    EXPECT_TRUE(DownloadFolderIsEmpty());
}

// A package with one file the program would not load applies none of its
// files, tells the file by name, leaves a log line and nothing in TMPDOWN.
TEST_F(SettingsPackageDownload, APackageWithAFileThatWouldNotLoadIsRefusedWhole)
{
    // The first file has the size of a settings image but filler for content, so it gets past the
    // size and fails the checks. The second is one byte longer and matches no known kind. Each
    // must give its own reason in the box.
    const struct {
        const char* id;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"noise of a settings image's size", std::string(static_cast<size_t>(kSettingsImageFileBytes), '\x5a'),
         kTextPackageFileFailsChecks},
        {"no known size", std::string(static_cast<size_t>(kSettingsImageFileBytes) + 1, '\0'), kTextPackageFileUnknownKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The good memo.dat stands before the bad file. That it is not applied either shows that
        // all files are checked before the first one is taken.
        Offer("x.pw.1.zip", {{"x.pw.1/memo.dat", MemoFile("package memo")}, {"x.pw.1/vlmra.dat", c.bytes}});
        ResetUiEventLog();
        // Any question would be answered with yes, so it is not a "no" that keeps the files from
        // being applied.
        g_uiEventLog.nextAnswer = IDYES;
        EXPECT_FALSE(DownloadSettingsPackage(nullptr));
        EXPECT_EQ(g_uiEventLog.messages, 1);
        char text[768];
        // The expected text is built from the program's own format, with the file name first and
        // the reason second.
        snprintf(text, sizeof text, kTextPackageRefused, "vlmra.dat", c.reason);
        EXPECT_STREQ(g_uiEventLog.lastMessage, text);
        EXPECT_EQ(g_memoTable->count, 0);
        EXPECT_FALSE(std::filesystem::exists(data_ + "\\memo.dat"));
        EXPECT_FALSE(std::filesystem::exists(data_ + "\\vlmra.dat"));
        EXPECT_TRUE(DownloadFolderIsEmpty());
        EXPECT_NE(FileText(LogPath()).find("vlmra.dat"), std::string::npos) << FileText(LogPath());
    }
}

TEST_F(SettingsPackageDownload, FilesAtTheTopOfTheArchiveApplyNothing)
{
    // The memo file is good but lies at the top of the archive and not in the folder x.pw.1. It is
    // unpacked and then passed over without a box, and TMPDOWN is still emptied.
    Offer("x.pw.1.zip", {{"memo.dat", MemoFile("top")}});
    DownloadSettingsPackage(nullptr);
    EXPECT_EQ(g_memoTable->count, 0);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_TRUE(DownloadFolderIsEmpty());
}

TEST_F(SettingsPackageDownload, A401PageFailsToUnpackAndAppliesNothing)
{
    standIns_.SetReplies({{"lantry", "/support/download/dl_service/x.pw.1.zip", 200, "never", "nobody:else"}});
    snprintf(g_settingsPackages.chosenName, sizeof g_settingsPackages.chosenName, "x.pw.1.zip");
    DownloadSettingsPackage(nullptr);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextPackageUnpackFailed);
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextPackageUnpackCaption);
    EXPECT_EQ(g_memoTable->count, 0);
}

TEST_F(SettingsPackageDownload, AMissingPackageIsADownloadFailure)
{
    // With no replies set the request gets a 404. Unlike the 401 above this ends the download
    // itself, and the box carries the status.
    standIns_.SetReplies({});
    snprintf(g_settingsPackages.chosenName, sizeof g_settingsPackages.chosenName, "gone.pw.zip");
    DownloadSettingsPackage(nullptr);
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextPackageDownloadCaption);
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("404"), std::string::npos);
}

// A package from a server that misbehaves, through the whole download:
// it ends by its deadlines, applies nothing (the data folder as it was),
// leaves TMPDOWN empty, shows one box, and a failed transfer leaves its
// log line with the package's path.
TEST_F(SettingsPackageDownload, AMisbehavingServerAppliesNothingAndLeavesNothing)
{
    // The silent case holds its answer for 3000, longer than the two limits of 1200, so the
    // program's own deadline has to end the wait and not the server.
    const RequestDeadlines shortDeadlines = {1200, 1200, 6000};
    OverrideRequestDeadlines(&shortDeadlines);
    const std::string path = "/support/download/dl_service/x.pw.1.zip";
    const std::string archive = data_ + "\\built.zip";
    ASSERT_TRUE(WriteZipArchive(archive, {{"x.pw.1/memo.dat", MemoFile("package memo")}}));
    const std::string good = FileText(archive);
    std::filesystem::remove(archive);
    // A memo file of zeros beyond what a package's member may unpack to.
    ASSERT_TRUE(WriteZipArchive(archive, {{"x.pw.1/memo.dat", std::string(kPackageUnpackLimits.memberBytes + 1, '\0')}}));
    const std::string bomb = FileText(archive);
    std::filesystem::remove(archive);
    // A memo file already in place makes an overwrite visible: its bytes must be the same after
    // each case. It is only written and not loaded, so the table's count stays 0.
    WriteFile(data_ + "\\memo.dat", MemoFile("own memo"));
    struct Case {
        const char* name;
        StandInReply reply;
        bool transferFails;
    };
    // The first three fail while the package is being transferred. The zip bomb arrives whole,
    // since its packed size is small, and is stopped by the unpacking limit; that is why
    // transferFails is false and another caption is expected.
    const Case cases[] = {
        {"silent", {"lantry", path, 200, good, kPackageAccount, "hang", 3000}, true},
        {"cut", {"lantry", path, 200, good, kPackageAccount, "cut"}, true},
        {"oversized", {"lantry", path, 200, std::string(kSettingsPackageBodyLimit + 1, 'x'), kPackageAccount}, true},
        {"zip bomb", {"lantry", path, 200, bomb, kPackageAccount}, false},
    };
    const std::string before = FileText(data_ + "\\memo.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIns_.SetReplies({c.reply});
        snprintf(g_settingsPackages.chosenName, sizeof g_settingsPackages.chosenName, "x.pw.1.zip");
        ResetUiEventLog();
        const auto start = std::chrono::steady_clock::now();
        DownloadSettingsPackage(nullptr);
        // Ten seconds leave room beyond the longest deadline of 6000 while still catching a wait
        // that does not end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(g_memoTable->count, 0);
        EXPECT_EQ(FileText(data_ + "\\memo.dat"), before);
        EXPECT_TRUE(DownloadFolderIsEmpty());
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_STREQ(g_uiEventLog.lastCaption, c.transferFails ? kTextPackageDownloadCaption : kTextPackageUnpackCaption);
        if (c.transferFails) {
            EXPECT_NE(FileText(LogPath()).find("  /support/download/dl_service/x.pw.1.zip  "), std::string::npos)
                << FileText(LogPath());
        }
        // A request given up at its deadline may still have a worker running. It has to end before
        // the next case changes the replies.
        EXPECT_TRUE(AbandonedRequestsEnded());
    }
    // The deadlines are global; null puts the normal ones back for the tests that follow.
    OverrideRequestDeadlines(nullptr);
}

// The window's download button: only a package that came and was applied
// is followed by the question whether the work is done; a stop of the
// user is followed by no box at all, a failure by its own box alone.
bool StopPressed();
int s_downloadPumps = 0;
// Called from the request's wait. The counter meets 20 only once, so the button is pressed a
// single time and only after the wait is well under way.
void PressStopWhileThePackageWaits()
{
    if (++s_downloadPumps == 20) OnProgressButton(kProgressCancelButton);
}

TEST_F(SettingsPackageDownload, TheDoneQuestionFollowsOnlyAPackageThatCame)
{
    const std::string path = "/support/download/dl_service/x.pw.1.zip";
    const std::string archive = data_ + "\\built.zip";
    ASSERT_TRUE(WriteZipArchive(archive, {{"x.pw.1/memo.dat", MemoFile("package memo")}}));
    const std::string good = FileText(archive);
    std::filesystem::remove(archive);
    const struct {
        const char* name;
        StandInReply reply;
        bool stop;
        // Caption and text decide the checks below: no caption expects no box, a caption alone
        // exactly one, and a text allows earlier boxes but must be the last one.
        const char* caption;   // of the only box; null: none
        const char* text;      // its text, when known
    } cases[] = {
        {"stopped", {"lantry", path, 200, good, kPackageAccount, "hang", 8000}, true, nullptr, nullptr},
        {"missing", {"lantry", "/elsewhere", 200, good, kPackageAccount}, false, kTextPackageDownloadCaption, nullptr},
        {"applied", {"lantry", path, 200, good, kPackageAccount}, false, kProgramTitle, kTextPackagesDoneQuestion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIns_.SetReplies({c.reply});
        HWND window = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS_DOWNLOAD), nullptr,
                                         SettingsDownloadDlgProc, 0);
        ASSERT_TRUE(window);
        snprintf(g_settingsPackages.chosenName, sizeof g_settingsPackages.chosenName, "x.pw.1.zip");
        const RequestWaitHooks hooks = {PressStopWhileThePackageWaits, StopPressed};
        // Only the stopped case gets the hooks. They are handed over by address, so the local
        // object has to live until the null call after the click.
        if (c.stop) SetRequestWaitHooks(&hooks);
        s_downloadPumps = 0;
        ResetUiEventLog();
        // SendMessageW returns only when the handler is done, so the whole download, its boxes
        // included, lies behind it and the checks can follow at once.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_SETTINGS_DOWNLOAD, BN_CLICKED), 0);
        SetRequestWaitHooks(nullptr);
        // The pressed stop would otherwise stay set and the next case would begin as already
        // cancelled.
        ClearProgressCancel();
        EXPECT_FALSE(IsProgressWindowOpen());
        // The applied package's memo file asks before it is taken: the
        // question of the work's end comes last.
        if (c.text) {
            EXPECT_GE(g_uiEventLog.messages, 1);
        } else {
            // The stopped case expects 0 boxes and the missing one 1, so a failure must not be
            // followed by the question as well.
            EXPECT_EQ(g_uiEventLog.messages, c.caption ? 1 : 0) << g_uiEventLog.lastMessage;
        }
        if (c.caption) {
            EXPECT_STREQ(g_uiEventLog.lastCaption, c.caption);
        }
        if (c.text) {
            EXPECT_STREQ(g_uiEventLog.lastMessage, c.text);
        }
        EXPECT_TRUE(DownloadFolderIsEmpty());
        EXPECT_TRUE(IsWindow(window)) << "no answer closed the window";
        DestroyWindow(window);
        EXPECT_TRUE(AbandonedRequestsEnded());
    }
    // Counted over all three cases: the stopped and the missing package added nothing, the applied
    // one added its single memo.
    EXPECT_EQ(g_memoTable->count, 1) << "only the applied package's memo";
}

TEST_F(SettingsPackageDownload, AnArchiveThatReachesOutsideTheFolderAppliesNothing)
{
    // The first entry is good and the second climbs out of TMPDOWN, so the good one must be given
    // up with it.
    Offer("x.pw.1.zip", {{"x.pw.1/memo.dat", MemoFile("inside")}, {"../memo.dat", MemoFile("outside")}});
    DownloadSettingsPackage(nullptr);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextPackageUnpackFailed);
    EXPECT_EQ(g_memoTable->count, 0);
    // This is one check for two faults: memo.dat would appear here if the inside file were
    // applied, and also if "../memo.dat" were written from TMPDOWN.
    EXPECT_FALSE(std::filesystem::exists(data_ + "\\memo.dat"));
}

}  // namespace

namespace {

TEST_F(SettingsPackagesWin, WhenAllThreeWaysFailOneBoxShowsTheirErrors)
{
    // The HTTP way fails with a status of its own, which must turn up in the common box.
    standIns_.SetReplies({{"lantry", kListPath, 503, "busy", kListAccount}});
    // A port nobody listens on: both FTP ways fail to connect.
    const std::string saved = getenv("VELMORA_FTPLIST_URL") ? getenv("VELMORA_FTPLIST_URL") : "";
    _putenv_s("VELMORA_FTPLIST_URL", "http://127.0.0.1:1");
    OpenSettingsDownloadWindow();
    // Put back before any check. If the variable was not set, the empty value removes it again on
    // Windows, so the FTP tests still find it missing and skip.
    _putenv_s("VELMORA_FTPLIST_URL", saved.c_str());
    EXPECT_EQ(GetSettingsDownloadWindow(), nullptr);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextPackageListCaption);
    const std::string text = g_uiEventLog.lastMessage;
    EXPECT_NE(text.find("503"), std::string::npos) << text;
    // 0xF0 masks the icon bits of the box style, so buttons and other flags do not disturb the
    // comparison.
    EXPECT_EQ(g_uiEventLog.lastStyle & 0xF0u, static_cast<uint32_t>(MB_ICONSTOP));
    EXPECT_EQ(g_settingsPackages.count, 0);
}

// The list's wait shows the progress window: its 中止 ends a silent
// server's wait long before the server gives up (the window's opening and
// closing under Wine take most of the time), tries no other way, opens no
// window and shows no box, and the log says that the user stopped it.
int s_pumps = 0;
// Like the press in the download test but with its own counter: the twentieth call presses the
// button, once.
void PressStopSoon()
{
    if (++s_pumps == 20) OnProgressButton(kProgressCancelButton);
}
// The wait asks this to learn whether to end. It reads the progress window's flag, so the press in
// the pump and the answer here are tied together only through that window. The download test above
// uses it by its earlier declaration.
bool StopPressed() { return IsProgressCancelled(); }

TEST_F(SettingsPackagesWin, TheUsersStopEndsTheListRequest)
{
    // The server keeps silent for 8000, well over the 5 seconds allowed below, so a wait that ends
    // in time was ended by the button.
    standIns_.SetReplies({{"lantry", kListPath, 200, "", "-", "hang", 8000}});
    const RequestWaitHooks hooks = {PressStopSoon, StopPressed};
    SetRequestWaitHooks(&hooks);
    s_pumps = 0;
    const auto start = std::chrono::steady_clock::now();
    OpenSettingsDownloadWindow();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The hooks point to a local object and must be taken out before the test returns.
    SetRequestWaitHooks(nullptr);
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(IsProgressWindowOpen());
    EXPECT_EQ(GetSettingsDownloadWindow(), nullptr);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    // Exactly one request for the list: the stop must not be taken for a failure that is worth
    // another try.
    size_t listRequests = 0;
    for (const StandInRequest& request : standIns_.Requests()) listRequests += request.target == kListPath;
    EXPECT_EQ(listRequests, 1u);
    char stopped[256];
    // The expected log text comes from the program's own formatter, so the check follows its
    // wording: the way's name, two blanks, then the error for a stop.
    FormatErrorNumber(stopped, sizeof stopped, kNetErrorStopped);
    const std::string log = FileText(LogPath());
    EXPECT_NE(log.find(std::string(kTextWayHttp) + "  " + stopped), std::string::npos) << log;
    // The let-go worker ends once the stand-in closes the connection.
    EXPECT_TRUE(AbandonedRequestsEnded());
}

}  // namespace
