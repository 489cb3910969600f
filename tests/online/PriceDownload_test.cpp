// The price download, the second service's login and file list, its split
// list and stock master, and the classic account check, against recording
// stand-ins of the request helpers (the wire itself is tested against the
// local stand-in servers under Wine).
#include "PriceDownloadFixture.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/CommLog.h"
#include "online/FailureCause.h"
#include "online/FailureCauseTexts.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdateTexts.h"
#include "online/PriceDownloadTexts.h"
#include "online/RunReportTexts.h"
#include "online/ServiceAddress.h"
#include "online/ServiceReplies.h"
#include "online/ServiceRepliesTexts.h"
#include "platform/Ui.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

namespace {

using Download = PriceDownloadTest;

// Today is Friday 2026-12-04; 2026-11-20 is the last price date.
constexpr PackedDate kLast = PackDate(2026, 11, 20);

// The last price lies in November, so what is missing of that month comes as one month archive,
// followed by one archive for each of 1 to 4 December: 1 + 4 = 5 requests.
TEST_F(Download, PreviousMonthComesWholeThenEachDayOfThisMonth)
{
    g_settings.lastPriceDate = kLast;
    // Each page has a body of its own, so a file saved under the wrong name would show below.
    for (const char* page : {"202611.php", "20261201.php", "20261202.php", "20261203.php", "20261204.php"})
        Serve("classic", std::string("/data/2026/") + page, ArchiveBytes(page));
    // Starts at a value no download returns, so a count that is not set shows.
    int32_t count = -1;
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/data/2026/202611.php", "/data/2026/20261201.php",
                                                 "/data/2026/20261202.php", "/data/2026/20261203.php",
                                                 "/data/2026/20261204.php"}));
    for (const auto& request : requests_) {
        EXPECT_EQ(request.user, "user@mail.example");
        EXPECT_EQ(request.password, "p&ss");
    }
    EXPECT_EQ(FileText("TMPDOWN/202611.php.zip"), ArchiveBytes("202611.php"));
    EXPECT_EQ(FileText("TMPDOWN/20261204.php.zip"), ArchiveBytes("20261204.php"));
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(Download, StepsAcrossTheYearAndFromBadDates)
{
    // first is where the download begins, steps the number of archives from there to today: one
    // for each earlier month and one for each day of today's month.
    struct Row {
        const char* name;
        PackedDate last;
        PackedDate today;
        int steps;
        PackedDate first;
    };
    // Across the year, 16 November to 2 January is two months and two days, so 4. A zero or
    // impossible date starts at the first of the month twenty years back: 240 months and 4 days. A
    // last date of today or later puts the first date behind today, which leaves no step.
    const Row rows[] = {
        {"today", PackDate(2026, 12, 4), PackDate(2026, 12, 4), 0, PackDate(2026, 12, 5)},
        {"yesterday", PackDate(2026, 12, 3), PackDate(2026, 12, 4), 1, PackDate(2026, 12, 4)},
        {"end of last month", PackDate(2026, 11, 30), PackDate(2026, 12, 4), 4, PackDate(2026, 12, 1)},
        {"across the year", PackDate(2025, 11, 15), PackDate(2026, 1, 2), 4, PackDate(2025, 11, 16)},
        {"zero", 0, PackDate(2026, 12, 4), 20 * 12 + 4, PackDate(2006, 12, 1)},
        {"no date", PackDate(2026, 13, 40), PackDate(2026, 12, 4), 20 * 12 + 4, PackDate(2006, 12, 1)},
        {"in the future", PackDate(2027, 1, 1), PackDate(2026, 12, 4), 0, PackDate(2027, 1, 2)},
    };
    for (const Row& row : rows) {
        const PackedDate first = FirstDownloadDate(row.last, row.today);
        EXPECT_EQ(first, row.first) << row.name;
        EXPECT_EQ(CountDownloadSteps(first, row.today), row.steps) << row.name;
    }
}

TEST_F(Download, NothingIsAskedWhenThePricesAreCurrent)
{
    // The first date to ask for is then tomorrow, so the walk has no step.
    g_settings.lastPriceDate = PackDate(2026, 12, 4);
    int32_t count = -1;
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(requests_.empty());
}

TEST_F(Download, NoDateStartsTwentyYearsBackNotAtYearZero)
{
    g_settings.lastPriceDate = 0;
    int32_t count = 0;
    DownloadPriceFiles(&count);
    ASSERT_FALSE(requests_.empty());
    EXPECT_EQ(requests_.front().path, "/data/2006/200612.php");
    // Nothing is served, so all tries are used: 240 months with 3 tries, 1 to 3 December with 3
    // each and today with 1 make 720 + 9 + 1 = 730.
    EXPECT_EQ(requests_.size(), static_cast<size_t>(20 * 12 * 3 + 3 * 3 + 1));
}

TEST_F(Download, RetriesSleepFiveSecondsBetweenFailedTries)
{
    // 2026-12-03 is a trading day: three tries; today only one. Nothing
    // follows a day's last try, so no pause either.
    g_settings.lastPriceDate = PackDate(2026, 12, 2);
    int32_t count = 0;
    // Each request gets a 404, and still the run ends as done: an archive that is not there is no
    // refusal.
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(requests_.size(), 4u);
    EXPECT_EQ(SleepsBefore(), (std::vector<uint64_t>{0, 5000, 5000, 0}));
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 10000u);
    EXPECT_EQ(g_uiEventLog.messages, 0) << "days that fail say nothing";
}

TEST_F(Download, DaysTheMarketWasClosedAreNotAsked)
{
    // 2026-12-05 and 06 are a weekend: no archive exists for them.
    ASSERT_TRUE(IsMarketHoliday(PackDate(2026, 12, 5)));
    // Monday, so the dates after the last price are Saturday, Sunday and today. Only today is left
    // to ask, and its single try brings no pause.
    SetToday(2026, 12, 7);
    g_settings.lastPriceDate = PackDate(2026, 12, 4);
    int32_t count = 0;
    DownloadPriceFiles(&count);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/data/2026/20261207.php"}));
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 0u);
}

TEST_F(Download, UnauthorizedEndsTheWalkForbiddenGoesOn)
{
    g_settings.lastPriceDate = kLast;
    Serve("classic", "/data/2026/202611.php", "", 401);
    int32_t count = 0;
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadRefused);
    // A 401 is not tried again and no later day is asked, since the account would be refused there
    // too.
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_EQ(g_uiEventLog.messages, 0);

    requests_.clear();
    // Takes the place of the 401 served above. A 403 concerns this archive only, so the walk goes
    // on to the days.
    Serve("classic", "/data/2026/202611.php", "", 403);
    Serve("classic", "/data/2026/20261201.php", ArchiveBytes("1201"));
    // The result stays refused although a later day arrives and is counted.
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadRefused);
    EXPECT_EQ(count, 1);
    // Three tries for the month, one for 1 December, which is served, three each for 2 and 3
    // December and one for today: 11.
    EXPECT_EQ(requests_.size(), 3u + 1u + 3u + 3u + 1u);
    EXPECT_EQ(g_uiEventLog.messages, 1) << "one box for the month";
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("2026"), std::string::npos);
}

int32_t FailArchiveWrites(FileOperation operation, const char* path, void*)
{
    // Any result but 0 makes the operation fail. Only the opening of an archive in TMPDOWN is hit,
    // so the folder and the other files work as usual.
    return operation == FileOperation::Open && strstr(path, "TMPDOWN") && strstr(path, ".zip") ? 5 : 0;
}

TEST_F(Download, AnArchiveThatCannotBeWrittenIsNotCounted)
{
    g_settings.lastPriceDate = PackDate(2026, 12, 3);
    Serve("classic", "/data/2026/20261204.php", ArchiveBytes("1204"));
    InstallFileFault(FailArchiveWrites, nullptr);
    int32_t count = -1;
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
    // The checks around the fault are not fatal ones, so this line is reached even when the result
    // is wrong, and no later test meets the fault.
    RemoveFileFault();
    // The archive came over the wire but not onto the disk: the run still ends as done, the count
    // leaves it out and one box tells of it.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_FALSE(Exists("TMPDOWN/20261204.php.zip"));
}

TEST_F(Download, FolderIsEmptiedFirst)
{
    // With the prices current nothing is downloaded, which shows that the folder is emptied even
    // on a run without requests.
    g_settings.lastPriceDate = PackDate(2026, 12, 4);
    ASSERT_EQ(PlatformCreateFolder("TMPDOWN"), 0);
    WriteBytes("TMPDOWN/old.zip", "x", 1);
    int32_t count = 0;
    DownloadPriceFiles(&count);
    EXPECT_FALSE(Exists("TMPDOWN/old.zip"));
    EXPECT_TRUE(Exists("TMPDOWN"));
}

// --- The second data service ------------------------------------------------------

TEST_F(Download, Service2AsksOnlyForListedNames)
{
    SelectService2();
    g_settings.lastPriceDate = kLast;
    // A month is listed as dmo with 00 for the day, a day as day with its full date. 2 and 4
    // December are missing from the list and must not be asked for.
    WriteList("dmo20261100g\r\nday20261201g\r\nday20261203g\r\n");
    // Well above 64 bytes, a size that counts as too small for an archive in the retry test below.
    Serve("service2", "&dlname=dmo20261100g", ArchiveBytes("month", 100));
    Serve("service2", "&dlname=day20261201g", ArchiveBytes("day1", 100));
    Serve("service2", "&dlname=day20261203g", ArchiveBytes("day3", 100));
    int32_t count = 0;
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"&dlname=dmo20261100g", "&dlname=day20261201g",
                                                 "&dlname=day20261203g"}));
    for (const auto& request : requests_) {
        EXPECT_EQ(request.host, "127.0.0.1");
        EXPECT_EQ(request.hash, kTestHash);
    }
    // The files get the same names as those of the classic service, whatever the name in the
    // request.
    EXPECT_EQ(FileText("TMPDOWN/202611.php.zip"), ArchiveBytes("month", 100));
    EXPECT_EQ(FileText("TMPDOWN/20261203.php.zip"), ArchiveBytes("day3", 100));
}

TEST_F(Download, Service2WithoutAListAsksNothingAndSaysNothing)
{
    SelectService2();
    // Five archives would be due from this date; without a list none of them has a listed name.
    g_settings.lastPriceDate = kLast;
    int32_t count = 0;
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(Download, Service2RetriesFourSecondsApartAndRefusesSmallOrErrorReplies)
{
    SelectService2();
    g_settings.lastPriceDate = kLast;
    WriteList("dmo20261100g\nday20261203g\nday20261204g\n");
    Serve("service2", "&dlname=dmo20261100g", "@ErrorCode:60003");
    Serve("service2", "&dlname=day20261203g", std::string(64, 'x'));
    // Padded to 116 bytes, so that its size alone does not give it away and the error code has to
    // be recognised.
    Serve("service2", "&dlname=day20261204g", "@ErrorCode:60020" + std::string(100, ' '));
    int32_t count = 0;
    EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
    EXPECT_EQ(count, 0);
    // The month: four tries; the 64-byte day reply is no failure of the
    // request, so it is not retried; today gets one try.
    EXPECT_EQ(SleepsBefore(), (std::vector<uint64_t>{0, 4000, 4000, 4000, 0, 0}));
    // Three archives failed, yet the user gets a single box.
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_FALSE(Exists("TMPDOWN/20261204.php.zip"));
}

TEST_F(Download, LoginSendsEncodedValuesAndKeepsHashAndHost)
{
    DataServiceLoginBlock block = {};
    strcpy(block.userId, "user@mail.example");
    // These characters have a meaning of their own in a query. Sent as they are, the & would end
    // the password after its first letter; the expected path holds them as %26, %23, %25 and %2B.
    strcpy(block.password, "a&b#c%d+e");
    // The reply is the hash, a tab and the host. Both go into the block and serve for the file
    // list, which is asked right after the login.
    loginReply_ = std::string(kTestHash) + "\t127.0.0.1";
    Serve("service2", "&datamd=20", "dmo20261100g\n");
    uint32_t error = 0;
    EXPECT_EQ(LoginDataService2(&block, &error), 0);
    ASSERT_EQ(loginPaths_.size(), 1u);
    EXPECT_EQ(loginPaths_[0], "/?userid=user@mail.example&passwd=a%26b%23c%25d%2Be");
    EXPECT_STREQ(block.loginHash, kTestHash);
    EXPECT_STREQ(block.host, "127.0.0.1");
    EXPECT_EQ(FileText("pd2/pd2_last_datamd.txt"), "dmo20261100g\n");
    EXPECT_EQ(g_serviceMessageText[0], 0);
}

TEST_F(Download, SecondLoginWithinThirtySeconds)
{
    DataServiceLoginBlock block = {};
    strcpy(block.userId, "id");
    strcpy(block.password, "pw");
    loginReply_ = std::string(kTestHash) + "\t127.0.0.1";
    uint32_t error = 0;
    // The list fails with the first hash: a login follows, then the list
    // again, which fails as well, and that is told.
    Serve("service2", "&datamd=20", "@ErrorCode:60001");
    ASSERT_EQ(LoginDataService2(&block, &error), 4);
    EXPECT_STREQ(g_serviceMessageText, kTextService2Code60001);
    EXPECT_EQ(loginPaths_.size(), 1u);

    // Ten seconds later: the stored hash is whole, so no login is made.
    g_platformTestHooks.tickCount += 10000;
    EXPECT_EQ(LoginDataService2(&block, &error), 0);
    EXPECT_EQ(loginPaths_.size(), 1u);

    // Without a whole hash the 30-second message comes.
    block.loginHash[5] = 0;
    // The zero cuts the hash to five characters, so a login would be needed, but the last one is
    // only ten seconds old. The result and the error repeat the earlier refusal; only the message
    // is new.
    EXPECT_EQ(LoginDataService2(&block, &error), 4);
    EXPECT_EQ(error, 60001u);
    EXPECT_STREQ(g_serviceMessageText, kTextService2ThirtySeconds);
    EXPECT_EQ(loginPaths_.size(), 1u);

    // Thirty seconds after the login it is tried again (and the list is
    // still refused).
    g_platformTestHooks.tickCount += 20000;
    // 10000 and 20000 make exactly 30000 milliseconds, so the wait is over at the thirtieth second
    // and not after it.
    EXPECT_EQ(LoginDataService2(&block, &error), 4);
    EXPECT_EQ(loginPaths_.size(), 2u);
}

TEST_F(Download, LoginResultsAndTheirMessages)
{
    struct Row {
        const char* reply;
        uint32_t transport;
        int32_t result;
        const char* message;
    };
    // Known codes have results of their own and an unknown one falls to 10. A reply without a tab
    // cannot be split, and one with a hash of four characters is not accepted either; both give
    // -1. The last row has no reply at all, only a transport error.
    const Row rows[] = {
        {"@ErrorCode:60001", 0, 4, kTextService2Code60001},
        {"@ErrorCode:60097", 0, 9, kTextService2Code60097},
        {"@ErrorCode:12345", 0, 10, kTextService2CodeOther},
        {"no tab here", 0, -1, kTextService2Unknown},
        {"0123\t127.0.0.1", 0, -1, kTextService2Unknown},
        {"", 12029, kService2NoReply, nullptr},
    };
    for (const Row& row : rows) {
        // Needed for each row: otherwise the second would fall into the thirty-second wait of the
        // first and never reach its reply.
        ForgetDataService2Login();
        DataServiceLoginBlock block = {};
        strcpy(block.userId, "id");
        strcpy(block.password, "pw");
        // Too short for a whole hash, so a login is made, and still recognisable afterwards.
        strcpy(block.loginHash, "old");
        loginReply_ = row.reply;
        loginTransport_ = row.transport;
        uint32_t error = 0;
        EXPECT_EQ(LoginDataService2(&block, &error), row.result) << row.reply;
        if (row.message) EXPECT_STREQ(g_serviceMessageText, row.message) << row.reply;
        else EXPECT_NE(std::string(g_serviceMessageText).find(std::to_string(GetServiceAddress(Service::Pellido2).port)),
                       std::string::npos) << "the port in use";
        EXPECT_STREQ(block.loginHash, "old") << "a failed login keeps the old hash";
    }
}

// A login or list request that failed on the way is told by its cause and
// the address used (the port in use, not the built-in one); the
// transport's own numbers (a stop 3, an overfull reply 4) are never taken
// for the service's codes, and a stop leaves no message at all.
void SetVariable(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

TEST_F(Download, ALoginThatFailedOnTheWayIsToldByItsCause)
{
    const char* variable = ServiceOverrideVariable(Service::Pellido2);
    // Copied at once, because the pointer from getenv need not survive the change of the variable.
    const std::string saved = getenv(variable) ? getenv(variable) : "";
    // The port is the mark looked for in the messages: it can only get there from the address in
    // use.
    SetVariable(variable, "http://127.0.0.1:40123");
    struct Row {
        uint32_t transport;
        const char* words;   // null: no message
    };
    const Row rows[] = {
        {12029, kTextCauseUnreachable},
        {12030, kTextCauseReset},
        {kNetErrorCut, kTextCauseCut},
        {kNetErrorTooLarge, kTextCauseTooLarge},
        {kNetErrorStopped, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.transport);
        // Each cause is tried on both ways, once with the login failing and once with the list.
        for (bool atLogin : {true, false}) {
            ForgetDataService2Login();
            DataServiceLoginBlock block = {};
            strcpy(block.userId, "id");
            strcpy(block.password, "pw");
            // With a whole hash the list is asked first; without one the
            // login is.
            if (!atLogin) {
                strcpy(block.loginHash, kTestHash);
                strcpy(block.host, "127.0.0.1");
            }
            loginTransport_ = atLogin ? row.transport : 0;
            service2Transport_ = atLogin ? 0 : row.transport;
            // A stop has to empty the message, not just leave it alone, so there must be something
            // to empty.
            strcpy(g_serviceMessageText, "left over");
            uint32_t error = 0;
            EXPECT_EQ(LoginDataService2(&block, &error), kService2NoReply);
            // The caller gets the transport's number unchanged next to the common result.
            EXPECT_EQ(error, row.transport);
            const std::string message = g_serviceMessageText;
            if (!row.words) {
                EXPECT_EQ(message, "");
                continue;
            }
            EXPECT_NE(message.find(row.words), std::string::npos) << message;
            EXPECT_NE(message.find("40123"), std::string::npos) << message;
            EXPECT_EQ(message.find(kTextService2Code60001), std::string::npos);
            EXPECT_EQ(message.find(kTextService2Unknown), std::string::npos);
        }
    }
    // Later tests take the service's address from the same variable. The checks above do not end
    // the test, so this line is reached.
    SetVariable(variable, saved.c_str());
}

TEST_F(Download, ARefusedLoginIsLogged)
{
    DataServiceLoginBlock block = {};
    strcpy(block.userId, "id");
    strcpy(block.password, "pw");
    loginReply_ = "@ErrorCode:60001";
    uint32_t error = 0;
    EXPECT_EQ(LoginDataService2(&block, &error), kService2Refused);
    EXPECT_EQ(error, 60001u);
    const std::string log = LogText();
    EXPECT_NE(log.find(kTextService2LoginCall), std::string::npos) << log;
    char failed[64];
    // Built from the same format text as the log line, so the test follows the wording and checks
    // that the result number is in it.
    snprintf(failed, sizeof failed, kTextService2LoginFailedLog, static_cast<int>(kService2Refused));
    EXPECT_NE(log.find(failed), std::string::npos) << log;
    EXPECT_EQ(log.find("passwd"), std::string::npos) << "the password stays out of the log";
}

// Days whose requests failed on the way are failures of the run: one box
// counts them and names the first cause of each kind in words, where a day
// the server answered without an archive says nothing.
TEST_F(Download, DaysThatFailedOnTheWayAreToldOnceByTheirCause)
{
    // The row without words has no fixed text to look for; it is checked only against what
    // FormatFailureCause says.
    const struct {
        uint32_t transport;
        std::string words;
    } rows[] = {
        {12029, kTextCauseUnreachable},
        {12002, ""},
        {12030, kTextCauseReset},
        {kNetErrorCut, kTextCauseCut},
        {kNetErrorTooLarge, kTextCauseTooLarge},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.transport);
        SelectService2();
        // Leaves 2, 3 and 4 December, all of them listed, so the head of the box must count 3.
        g_settings.lastPriceDate = PackDate(2026, 12, 1);
        WriteList("day20261202g\nday20261203g\nday20261204g\n");
        service2Transport_ = row.transport;
        // The rows share one log, and the box is expected once for each row.
        ResetUiEventLog();
        int32_t count = -1;
        EXPECT_EQ(DownloadPriceFiles(&count), kDownloadDone);
        EXPECT_EQ(count, 0);
        ASSERT_EQ(g_uiEventLog.messages, 1);
        const std::string box = g_uiEventLog.lastMessage;
        char head[128];
        snprintf(head, sizeof head, kTextRunFailedHead, 3);
        EXPECT_NE(box.find(head), std::string::npos) << box;
        char cause[256];
        FormatFailureCause(row.transport, cause, sizeof cause);
        // The box is compared with the formatter's own output, so a wrong text there would pass
        // unseen without this check of the words.
        if (!row.words.empty()) {
            EXPECT_NE(std::string(cause).find(row.words), std::string::npos);
        }
        EXPECT_NE(box.find(cause), std::string::npos) << box;
        // The first and the last place are the same, so the cause stands there once although three
        // days failed by it.
        EXPECT_EQ(box.find(cause), box.rfind(cause)) << "the first of the kind, once";
    }
}

TEST_F(Download, AListThatFailsAfterAGoodLoginIsTold)
{
    // The UTF-16 rows give their length, 8 bytes, because the text would otherwise end at its
    // first zero. Their literals are split so that the d is not read into the hex escape before
    // it, nor the 2 into the octal one.
    const struct {
        const char* name;
        std::string list;
        int32_t result;
        const char* message;
    } rows[] = {
        {"an error code", "@ErrorCode:60003", Service2ResultOfCode(60003), Service2MessageOfResult(Service2ResultOfCode(60003))},
        {"UTF-16 with its mark", std::string("\xFF\xFE" "d\0m\0o\0", 8), -1, kTextService2Unknown},
        {"UTF-16 without a mark", std::string("d\0m\0o\0" "2\0", 8), -1, kTextService2Unknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ForgetDataService2Login();
        // Each row needs a folder without a list, or the check at the end could meet a file of an
        // earlier run.
        Remove("pd2/pd2_last_datamd.txt");
        DataServiceLoginBlock block = {};
        strcpy(block.userId, "id");
        strcpy(block.password, "pw");
        // The login itself succeeds in every row, so the failure can only come from the list.
        loginReply_ = std::string(kTestHash) + "\t127.0.0.1";
        Serve("service2", "&datamd=20", row.list);
        uint32_t error = 0;
        EXPECT_EQ(LoginDataService2(&block, &error), row.result);
        EXPECT_STREQ(g_serviceMessageText, row.message);
        EXPECT_FALSE(Exists("pd2/pd2_last_datamd.txt"));
    }
}

TEST_F(Download, AListWithAByteOrderMarkIsKeptWithoutIt)
{
    uint32_t error = 0;
    // Only the three bytes of the mark may go: the tab behind it belongs to the first line, and
    // the two kinds of line end stay as they came.
    Serve("service2", "&datamd=20", "\xEF\xBB\xBF\tinf20261130g,1\r\nday20261130g\n");
    EXPECT_EQ(FetchDataService2FileList(kTestHash, "127.0.0.1", &error), 0);
    EXPECT_EQ(FileText("pd2/pd2_last_datamd.txt"), "\tinf20261130g,1\r\nday20261130g\n");
}

TEST_F(Download, EmptyAccountIsRefusedWithoutARequest)
{
    DataServiceLoginBlock block = {};
    // The password is left empty: a user name alone is not an account.
    strcpy(block.userId, "id");
    uint32_t error = 0;
    EXPECT_EQ(LoginDataService2(&block, &error), 4);
    EXPECT_STREQ(g_serviceMessageText, kTextService2NoAccount);
    EXPECT_TRUE(requests_.empty());
    EXPECT_TRUE(loginPaths_.empty());
}

TEST_F(Download, FileListNeedsAWholeHashAndAHost)
{
    uint32_t error = 0;
    // A hash that is too short and an address of three parts both give 5 before anything is sent.
    EXPECT_EQ(FetchDataService2FileList("short", "127.0.0.1", &error), 5);
    EXPECT_EQ(FetchDataService2FileList(kTestHash, "1.2.3", &error), 5);
    EXPECT_TRUE(requests_.empty());
    Serve("service2", "&datamd=20", "@ErrorCode:60020");
    // The result is the class of the failure, while error holds the service's own code. The
    // refused text is not saved as a list.
    EXPECT_EQ(FetchDataService2FileList(kTestHash, "127.0.0.1", &error), 8);
    EXPECT_EQ(error, 60020u);
    EXPECT_FALSE(Exists("pd2/pd2_last_datamd.txt"));
    // Code 0 is no error, so this text is kept as the list, just as it came.
    Serve("service2", "&datamd=20", "@ErrorCode:0");
    EXPECT_EQ(FetchDataService2FileList(kTestHash, "127.0.0.1", &error), 0);
    EXPECT_EQ(FileText("pd2/pd2_last_datamd.txt"), "@ErrorCode:0");
    requests_.clear();
    service2Transport_ = 12029;
    // A request that fails on the way has a result of its own, and error then holds the
    // transport's number.
    EXPECT_EQ(FetchDataService2FileList(kTestHash, "127.0.0.1", &error), 11);
    EXPECT_EQ(error, 12029u);
}

TEST_F(Download, SplitListAndStockMasterComeOutByteForByte)
{
    SelectService2();
    // Two dates are listed for inf and for day; only the archives of the later one, 1 December,
    // are served, so the newest entries must be picked. The inf lines also carry a tab in front
    // and a number behind.
    WriteList("\tinf20261130g,1\ninf20261201g,2\nday20261130g\nday20261201g\ndevstksplitg\n");
    Serve("service2", "&dlname=devstksplitg", ZipOf("split.csv", "1301,20260401,x,1:2\r\n7203,20260501,y,1:5\r\n"));
    // 9999 is missing from the day's prices served below, and so it must not appear in the stock
    // master.
    Serve("service2", "&dlname=inf20261201g", ZipOf("inf.csv", "1301,Kyokuyo,KYOKUYOU,1,2,3\r\n9999,None,NONE,1,1,1\r\n"));
    Serve("service2", "&dlname=day20261201g", ZipOf("day.csv", "20261201,1301,tp,1,2,3,4,5\r\n"));
    bool splitNew = false, masterNew = false;
    DownloadDataService2SplitList(&splitNew);
    DownloadDataService2StockMaster(&masterNew);
    EXPECT_TRUE(splitNew);
    EXPECT_TRUE(masterNew);
    // The first line is today's date. In the rows the date moves to the front and the third column
    // is dropped: 1301,20260401,x,1:2 becomes 20260401,1301,1:2.
    EXPECT_EQ(FileText("NEWDATA2026/newken.txt"), "20261204,0\r\n20260401,1301,1:2\r\n20260501,7203,1:5\r\n");
    // The row joins two archives: the names and numbers come from inf, tp from the row of the same
    // code in day. KYOKUY is the first six letters of KYOKUYOU.
    EXPECT_EQ(FileText("NEWDATA2026/pinfo.txt"), "20261204,0\r\n1301,tp,vmvs,Kyokuyo,KYOKUYOU,KYOKUY,1,2,3\r\n");
}

TEST_F(Download, SplitListAndStockMasterWithAByteOrderMarkAndLineFeedsLoseNoRow)
{
    SelectService2();
    WriteList("\tinf20261130g,1\ninf20261201g,2\nday20261130g\nday20261201g\ndevstksplitg\n");
    // A mark left in place would become part of the first code and cost that row. The literal is
    // split because the 1 would otherwise be read into the hex escape.
    Serve("service2", "&dlname=devstksplitg", ZipOf("split.csv", "\xEF\xBB\xBF" "1301,20260401,x,1:2\n7203,20260501,y,1:5\n"));
    Serve("service2", "&dlname=inf20261201g", ZipOf("inf.csv", "\xEF\xBB\xBF" "1301,Kyokuyo,KYOKUYOU,1,2,3\n9999,None,NONE,1,1,1\n"));
    Serve("service2", "&dlname=day20261201g", ZipOf("day.csv", "20261201,1301,tp,1,2,3,4,5\n"));
    bool splitNew = false, masterNew = false;
    DownloadDataService2SplitList(&splitNew);
    DownloadDataService2StockMaster(&masterNew);
    // The same bytes as in the test before: the output ends its lines with a carriage return and
    // line feed whatever the input used.
    EXPECT_EQ(FileText("NEWDATA2026/newken.txt"), "20261204,0\r\n20260401,1301,1:2\r\n20260501,7203,1:5\r\n");
    EXPECT_EQ(FileText("NEWDATA2026/pinfo.txt"), "20261204,0\r\n1301,tp,vmvs,Kyokuyo,KYOKUYOU,KYOKUY,1,2,3\r\n");
}

TEST_F(Download, StockMasterWithoutAListIsLoggedNotShown)
{
    SelectService2();
    // Starts as true, so the false below must have been set by the call.
    bool masterNew = true;
    DownloadDataService2StockMaster(&masterNew);
    EXPECT_FALSE(masterNew);
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ(g_uiEventLog.messages, 0);
    // The log has to name the file that is missing, as the user is shown nothing.
    EXPECT_NE(LogText().find("pd2_last_datamd.txt"), std::string::npos);

    // With a list there is something to ask for, so the transport error below is a real failure
    // and gets a box.
    WriteList("inf20261201g\nday20261201g\n");
    service2Transport_ = 12029;
    DownloadDataService2StockMaster(&masterNew);
    EXPECT_FALSE(masterNew);
    // Still 1 over both calls, as the first one showed none.
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastCaption, "Pellido2");
    EXPECT_FALSE(Exists("NEWDATA2026/pinfo.txt"));
}

TEST_F(Download, DamagedArchiveWritesNothing)
{
    SelectService2();
    std::string zip = ZipOf("split.csv", std::string(2000, 'a'));
    // The XOR value is not zero, so the byte is certain to change. An archive that does not unpack
    // must leave no output file and must not be reported as new.
    zip[zip.size() / 2] ^= 0x55;
    Serve("service2", "&dlname=devstksplitg", zip);
    bool splitNew = true;
    DownloadDataService2SplitList(&splitNew);
    EXPECT_FALSE(splitNew);
    EXPECT_FALSE(Exists("NEWDATA2026/newken.txt"));
}

// A message a data service left before the start is never shown later.
TEST_F(Download, StartUpEmptiesTheServiceMessage)
{
    snprintf(g_serviceMessageText, sizeof g_serviceMessageText, "%s", "left over");
    ClearServicePassText();
    EXPECT_STREQ(g_serviceMessageText, "");
}

// The data-source dialog's check of the classic account: the service's
// answer to its test page, the account of the dialog sent, and what the
// user is told when it does not pass.
TEST_F(Download, ClassicAccountCheck)
{
    // Differs from the account SetUp stores in the settings, so the recorded request shows which
    // of the two was sent.
    const ClassicServiceAccount account = {"typed@mail.example", "typed pw"};
    struct Row {
        int status;
        int32_t result;
        bool passed;
        const char* told;   // the start of the message; null: none
    };
    // A 404 passes, because the service answered and did not refuse the account; only the page is
    // missing. A 403 does not count as a refused account but as another failure, like a 500.
    const Row rows[] = {{200, kAccountReachable, true, nullptr},
                        {401, kAccountRefused, false, kTextClassicRefused},
                        {404, kAccountNotFound, true, nullptr},
                        {500, kAccountOtherFailure, false, "Pellido"},
                        {403, kAccountOtherFailure, false, "Pellido"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        Serve("classic", "/data/2025/20250805.php", row.status == 200 ? "body" : "", row.status);
        requests_.clear();
        const ClassicAccountCheck check = CheckClassicServiceAccount(account);
        EXPECT_EQ(check.result, row.result);
        EXPECT_EQ(check.passed, row.passed);
        EXPECT_STREQ(check.caption, kTextClassicCheckCaption);
        // rfind from position 0 can only match at the very start, so this asks whether the message
        // begins with the text.
        if (row.told) EXPECT_EQ(std::string(check.message).rfind(row.told, 0), 0u) << check.message;
        else EXPECT_STREQ(check.message, "");
        // One request for each row: a failing status is not tried again here. It must hold before
        // the entry is read below.
        ASSERT_EQ(requests_.size(), 1u);
        EXPECT_EQ(requests_[0].user, "typed@mail.example");
        EXPECT_EQ(requests_[0].password, "typed pw");
    }
}

}  // namespace
