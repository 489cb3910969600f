/*
 * Checks the broker client's parts that can be tried without a live server: request numbers and
 * call counts, timestamps, codes, URLs, maintenance stops, the saved session file and the judging
 * of replies. Tests that touch the shared session, the private settings or the stop state use the
 * BrokerTest fixture, and several rely on its set clock to compare dates and times exactly. Plain
 * functions are driven from tables of cases, each row carrying a label or its input into the
 * failure message.
 */
#include "BrokerTestSupport.h"
#include "observers/PlatformTestHooks.h"
#include "support/StockCodes.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerStop.h"
#include "online/CommLog.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SaveOutcome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string CodeText(PackedStockCode code)
{
    // Four characters and the terminator; the return copies them into a string before the buffer
    // goes.
    char text[5];
    BrokerCodeText(code, text);
    return text;
}


TEST_F(BrokerTest, RequestNumbersFollowTheLoginAndTheSavedSession)
{
    ResetRequestNumber();
    // The login is taken to have used number 1, so the first number handed out after a reset is 2.
    EXPECT_EQ(NextRequestNumber(), 2u) << "the login's own request";
    EXPECT_EQ(NextRequestNumber(), 3u);
    ASSERT_EQ(SaveBrokerAccessFile(), 0);
    g_brokerSession = BrokerSession{};
    UseSession("http://127.0.0.1:1");
    g_brokerSession.requestNumber = 41;
    ASSERT_EQ(SaveBrokerAccessFile(), 0);
    // Clearing the block plays the restart: 42 can then come only from the 41 in the file.
    g_brokerSession = BrokerSession{};
    LoadBrokerAccessFile();
    EXPECT_EQ(NextRequestNumber(), 42u) << "a restart goes on from the saved file";
}

TEST_F(BrokerTest, CallCountRaisesSaveDueEveryFiftyAndRestartsOnANewDay)
{
    for (int call = 1; call <= 100; ++call) {
        CountBrokerCall();
        // Asked after every call, so the flag must show at 50 and 100 and be gone again at 51.
        EXPECT_EQ(TakeBrokerSaveDue(), call % 50 == 0) << "call " << call;
    }
    EXPECT_EQ(g_privateSettings.apiCallsToday, 100);
    EXPECT_EQ(g_privateSettings.apiCounterDay, PackDate(2026, 12, 1));
    // One second into the next day the first call starts the count again, giving 1 and not 101.
    SetClock(2026, 12, 2, 0, 0, 1);
    CountBrokerCall();
    EXPECT_EQ(g_privateSettings.apiCallsToday, 1);
    EXPECT_EQ(g_privateSettings.apiCounterDay, PackDate(2026, 12, 2));
    SetClock(2026, 12, 3, 9, 0, 0);
    // Rolling the day without a call leaves 0, so a new day can begin before anything is sent.
    RollBrokerCallDay();
    EXPECT_EQ(g_privateSettings.apiCallsToday, 0);
    EXPECT_EQ(g_privateSettings.apiCounterDay, PackDate(2026, 12, 3));
}

TEST_F(BrokerTest, ARefusedRequestIsNotCountedAndLeavesNoError)
{
    // A stale error is planted first: the 0 expected after the refusal shows that it was cleared,
    // not merely that none was set.
    SetLastInternetError(12029);
    SetStopUntilTime(PlatformTime64() + 60);
    EXPECT_FALSE(AdmitBrokerRequest());
    EXPECT_EQ(GetLastInternetError(), 0u);
    EXPECT_EQ(g_privateSettings.apiCallsToday, 0);
    // A stop time of 0 lifts the stop, and the next request is admitted and counted.
    SetStopUntilTime(0);
    EXPECT_TRUE(AdmitBrokerRequest());
    EXPECT_EQ(g_privateSettings.apiCallsToday, 1);
}

// Two threads take numbers and count calls at once: every p_no is unique
// and the count is exact, with the lock made once by whichever came first.
TEST_F(BrokerTest, TwoThreadsNeverShareARequestNumber)
{
    constexpr int kPerThread = 2000;
    std::vector<uint32_t> numbers[2];
    auto work = [](std::vector<uint32_t>* out) {
        // Each thread fills a vector of its own, so only the client's counters are contended.
        for (int i = 0; i < kPerThread; ++i) {
            out->push_back(NextRequestNumber());
            CountBrokerCall();
        }
    };
    std::thread first(work, &numbers[0]), second(work, &numbers[1]);
    // Both threads must have ended before their vectors and the shared count are read.
    first.join();
    second.join();
    std::set<uint32_t> unique(numbers[0].begin(), numbers[0].end());
    unique.insert(numbers[1].begin(), numbers[1].end());
    // A set drops duplicates, so 4,000 entries remain only if no number was given out twice.
    EXPECT_EQ(unique.size(), 2u * kPerThread);
    EXPECT_EQ(g_privateSettings.apiCallsToday, 2 * kPerThread);
    EXPECT_EQ(BrokerCounterLock().creations.load(), 1u);
}

TEST_F(BrokerTest, TimestampIsJapanTimeWhateverTheZone)
{
    // The clock fields are local to the row's zone, given in seconds east of UTC; the stamp
    // expected is nine hours ahead of UTC. New York's 19:05:07 on 30 November is 00:05:07 UTC on 1
    // December, thus 09:05:07 in Japan. The other rows carry the date over into a leap day and
    // into a new year.
    struct Case {
        const char* id;
        int year, month, day, hour, minute, second, zone, millisecond;
        const char* expected;
    };
    const Case cases[] = {
        {"in Japan", 2026, 12, 1, 9, 5, 7, 9 * 3600, 123, "2026.12.01-09:05:07.123"},
        {"in New York", 2026, 11, 30, 19, 5, 7, -5 * 3600, 4, "2026.12.01-09:05:07.004"},
        {"UTC before midnight", 2024, 2, 28, 20, 0, 0, 0, 999, "2024.02.29-05:00:00.999"},
        {"new year", 2025, 12, 31, 15, 0, 0, 0, 0, "2026.01.01-00:00:00.000"},
    };
    for (const Case& c : cases) {
        SetClock(c.year, c.month, c.day, c.hour, c.minute, c.second, c.zone);
        // Milliseconds are padded to three digits: 4 becomes 004.
        g_platformTestHooks.clockMillisecond = c.millisecond;
        char stamp[kBrokerTimestampBytes];
        FormatRequestTimestamp(stamp, sizeof stamp);
        EXPECT_STREQ(stamp, c.expected) << c.id;
    }
}

TEST(BrokerCodes, IndexCodesMapBothWays)
{
    // Two internal codes can share one API code, so the way back need not return the code it
    // started from: 0251 becomes 321, which comes back as 1051. In the mapped rows the 10xx codes
    // lie 730 above the API code and the 02xx codes 70 below it. 0250 and 1084, just outside those
    // rows, pass unchanged.
    struct Case {
        const char* internal;
        const char* api;
        const char* back;
    };
    const Case cases[] = {
        {"1051", "321", "1051"}, {"0251", "321", "1051"}, {"1083", "353", "1083"}, {"0283", "353", "1083"},
        {"1067", "337", "1067"}, {"7203", "7203", "7203"}, {"1001", "1001", "1001"}, {"1084", "1084", "1084"},
        {"0250", "0250", "0250"},
    };
    for (const Case& c : cases) {
        const PackedStockCode api = MapIndexCodeToApiCode(Code(c.internal));
        EXPECT_EQ(CodeText(api), c.api) << c.internal;
        EXPECT_EQ(CodeText(MapApiCodeToIndexCode(api)), c.back) << c.internal;
    }
    EXPECT_EQ(CodeText(MapApiCodeToIndexCode(Code("7203"))), "7203");
    EXPECT_TRUE(IsApiIndexCode(Code("101")));
    EXPECT_TRUE(IsApiIndexCode(Code("179")));
    // 353 is still an index code and 354 is not; a four-digit code such as 1001 is not one either.
    EXPECT_TRUE(IsApiIndexCode(Code("353")));
    EXPECT_FALSE(IsApiIndexCode(Code("354")));
    EXPECT_FALSE(IsApiIndexCode(Code("1001")));
}

TEST(BrokerCodes, PreviousCalendarDay)
{
    // The century years matter here: 2000 is a leap year because 400 divides it, while 2100 is
    // not, so 1 March goes back to the 29th in one and the 28th in the other.
    struct Case {
        PackedDate day, previous;
    };
    const Case cases[] = {
        {PackDate(2024, 3, 1), PackDate(2024, 2, 29)}, {PackDate(2000, 3, 1), PackDate(2000, 2, 29)},
        {PackDate(2100, 3, 1), PackDate(2100, 2, 28)}, {PackDate(2026, 1, 1), PackDate(2025, 12, 31)},
        {PackDate(2026, 5, 1), PackDate(2026, 4, 30)}, {PackDate(2026, 12, 15), PackDate(2026, 12, 14)},
    };
    for (const Case& c : cases) EXPECT_EQ(PreviousCalendarDayOf(c.day), c.previous) << c.day;
}

TEST(BrokerUrls, SplitIntoHostPortAndPath)
{
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool secure;
        const char* path;
    };
    // A host of 512 characters and a path of 2,048, its slash included, are both refused. The
    // strings are named because the table keeps only pointers into them.
    const std::string longHost = "http://" + std::string(512, 'h') + "/";
    const std::string longPath = "http://h/" + std::string(2047, 'p');
    // Without a scheme the URL counts as https on port 443, plain http takes port 80, and a
    // missing path becomes a single slash. Ports 0 and 65536 lie just outside the range, and a
    // port with a letter behind it is refused rather than cut.
    const Case cases[] = {
        {"https://api.example/e_api_v4r10/x/?{}", true, "api.example", 443, true, "/e_api_v4r10/x/?{}"},
        {"http://api.example/p", true, "api.example", 80, false, "/p"},
        {"api.example/p", true, "api.example", 443, true, "/p"},
        {"http://api.example", true, "api.example", 80, false, "/"},
        {"http://127.0.0.1:8080/e_api_v4r10/", true, "127.0.0.1", 8080, false, "/e_api_v4r10/"},
        {"https://h:8443/", true, "h", 8443, true, "/"},
        {"http://h:0/", false, "", 0, false, ""},
        {"http://h:65536/", false, "", 0, false, ""},
        {"http://h:80x/", false, "", 0, false, ""},
        {"http://:80/", false, "", 0, false, ""},
        {"http:///p", false, "", 0, false, ""},
        {longHost.c_str(), false, "", 0, false, ""},
        {longPath.c_str(), false, "", 0, false, ""},
    };
    for (const Case& c : cases) {
        BrokerUrlParts parts;
        EXPECT_EQ(SplitBrokerUrl(c.url, &parts), c.ok) << c.url;
        // A refused URL promises nothing about the parts, so they are not looked at.
        if (!c.ok) continue;
        EXPECT_STREQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.secure, c.secure) << c.url;
        EXPECT_STREQ(parts.path, c.path) << c.url;
    }
}

TEST_F(BrokerTest, ARequestUrlThatDoesNotFitIsRefused)
{
    RequestParams* list = BeginBrokerRequest("CLMMfdsGetMarketPriceHistory");
    ASSERT_NE(list, nullptr);
    // The base address takes 37 characters and would fit; it is the query added to it that
    // overflows the 64 bytes.
    char url[64];
    EXPECT_FALSE(FinishBrokerRequest(list, "http://127.0.0.1:1/e_api_v4r10/price/", url, sizeof url));
    // The refused list is not used again; a new request is begun for the larger buffer.
    list = BeginBrokerRequest("X");
    char wide[1024];
    ASSERT_TRUE(FinishBrokerRequest(list, "http://h/p/", wide, sizeof wide));
    const std::string text = wide;
    // The order of the fields is checked as well: p_no opens the query, the date stands before
    // sCLMID, and sJsonOfmt closes it.
    EXPECT_EQ(text.rfind("http://h/p/?{\"p_no\":\"", 0), 0u) << text;
    EXPECT_NE(text.find("\",\"sCLMID\":\"X\",\"sJsonOfmt\":\"5\"}"), std::string::npos) << text;
    // A missing date also fails here, since find then returns the largest value there is.
    EXPECT_LT(text.find("\"p_sd_date\":\"2026.12.01-10:00:00.000\""), text.find("sCLMID")) << text;
}

TEST_F(BrokerTest, MaintenanceRepliesStopTheClientForHalfAnHour)
{
    // A stop can come from p_errno or, with p_errno at 0, from sResultCode. The neighbouring
    // 990008, another error number and text that is not JSON cause none. Where p_err is empty the
    // reason is taken from sResultText, as the second row shows.
    struct Case {
        const char* reply;
        int stops;
        int32_t errorNumber, resultCode;
        const char* reason;
    };
    const Case cases[] = {
        {"{\"p_errno\":\"9\",\"p_err\":\"service hours\"}", 1, 9, 0, "service hours"},
        {"{\"p_errno\":\"-62\",\"p_err\":\"\",\"sResultText\":\"down\"}", 1, -62, 0, "down"},
        {"{\"p_errno\":\"0\",\"sResultCode\":\"990007\",\"sResultText\":\"maintenance\"}", 1, 0, 990007, "maintenance"},
        {"{\"p_errno\":\"0\",\"sResultCode\":\"990008\"}", 0, 0, 0, ""},
        {"{\"p_errno\":\"-11\"}", 0, 0, 0, ""},
        {"{\"p_errno\":\"0\",\"sResultCode\":\"0\"}", 0, 0, 0, ""},
        {"not json at all", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // A stop would last into the next row, and the rows that expect none would then fail.
        ResetBrokerStopState();
        EXPECT_EQ(ClassifyBrokerErrorReply(c.reply), c.stops) << c.reply;
        EXPECT_EQ(IsBrokerStopped(), c.stops == 1) << c.reply;
        EXPECT_EQ(IsBrokerStopPending(), c.stops == 1) << c.reply;
        if (!c.stops) continue;
        // The half hour is 1,800 seconds, compared exactly because the test clock stands still.
        EXPECT_EQ(GetStopUntilTime(), PlatformTime64() + 1800) << c.reply;
        const BrokerStopReason reason = GetBrokerStopReason();
        EXPECT_EQ(reason.errorNumber, c.errorNumber) << c.reply;
        EXPECT_EQ(reason.resultCode, c.resultCode) << c.reply;
        EXPECT_STREQ(reason.text, c.reason) << c.reply;
        EXPECT_EQ(MissingReplyResult(), kBrokerStopped);
    }
    // Without a stop the same missing reply counts as a network error, so callers can tell the two
    // apart.
    ResetBrokerStopState();
    EXPECT_EQ(MissingReplyResult(), kBrokerNetworkError);
}

// --- tb_access.dat -----------------------------------------------------------

std::vector<uint8_t> SessionImage(const char* requestUrl, size_t size = kBrokerSessionBytes)
{
    // Builds the file's bytes. A size below the struct's gives a cut image and one above it a tail
    // of zeros; the smaller size bounds the copy in both cases.
    std::vector<uint8_t> image(size, 0);
    BrokerSession session = {};
    session.open = 1;
    snprintf(session.requestUrl, sizeof session.requestUrl, "%s", requestUrl);
    snprintf(session.priceUrl, sizeof session.priceUrl, "http://127.0.0.1:9/e_api_v4r10/price/");
    session.requestNumber = 77;
    memcpy(image.data(), &session, std::min(size, sizeof session));
    return image;
}

// The file must have exactly the session's size: one byte fewer or more is refused, and so is a
// URL of another API version. What is refused leaves a zeroed block, not the session that was in
// memory.
TEST_F(BrokerTest, AccessFileLoadsOnlyAWholeSessionOfThisApi)
{
    struct Case {
        const char* id;
        std::vector<uint8_t> image;
        bool loaded;
    };
    const char* good = "http://127.0.0.1:9/e_api_v4r10/request/";
    const Case cases[] = {
        {"whole", SessionImage(good), true},
        {"1,207 bytes", SessionImage(good, 1207), false},
        {"1,209 bytes", SessionImage(good, 1209), false},
        {"empty", {}, false},
        {"another version", SessionImage("http://127.0.0.1:9/e_api_v4r9/request/"), false},
    };
    for (const Case& c : cases) {
        WriteBytes(kBrokerAccessFile, c.image);
        g_brokerSession = BrokerSession{};
        // Neither 77 nor 0, so the check below shows that the load replaced the number in both
        // outcomes.
        g_brokerSession.requestNumber = 5;
        g_privateSettings.brokerFetchAllowed = 1;
        LoadBrokerAccessFile();
        EXPECT_EQ(g_brokerSession.open, c.loaded ? 1 : 0) << c.id;
        EXPECT_EQ(g_brokerSession.requestNumber, c.loaded ? 77u : 0u) << c.id;
        if (c.loaded) {
            EXPECT_STREQ(g_brokerSession.requestUrl, good) << c.id;
        }
    }
    // The flag is set to 1 again in each round, so this sees the last row only, the one with the
    // other version.
    EXPECT_EQ(g_privateSettings.brokerFetchAllowed, 0) << "a session of another version is no longer believed";
    Remove(kBrokerAccessFile);
    g_brokerSession.open = 1;
    LoadBrokerAccessFile();
    EXPECT_EQ(g_brokerSession.open, 0) << "a missing file gives a zeroed block";
}

TEST_F(BrokerTest, AccessFileTerminatesEveryTextField)
{
    // No byte of the image is zero, so a text field can end only where the loader puts a
    // terminator. The expected lengths are thus each field's size less one, 255 for a URL.
    std::vector<uint8_t> image(kBrokerSessionBytes, 'A');
    const char mark[] = "http://h/e_api_v4r10/";
    // The version mark must be there or the file would be refused. It goes behind the one-byte
    // open flag, without its own terminator, which would end the URL early.
    memcpy(image.data() + 1, mark, sizeof mark - 1);
    WriteBytes(kBrokerAccessFile, image);
    LoadBrokerAccessFile();
    EXPECT_EQ(strlen(g_brokerSession.requestUrl), 255u);
    EXPECT_EQ(strlen(g_brokerSession.masterUrl), 255u);
    EXPECT_EQ(strlen(g_brokerSession.priceUrl), 255u);
    EXPECT_EQ(strlen(g_brokerSession.eventUrl), 255u);
    EXPECT_EQ(strlen(g_brokerSession.taxClass), 79u);
    EXPECT_EQ(strlen(g_brokerSession.jsonFormat), 15u);
    EXPECT_EQ(strlen(g_brokerSession.businessDate), 15u);
}

int32_t FailReadsOfAccessFile(FileOperation operation, const char* path, void*)
{
    // A read that comes without a path is failed too, since it cannot be told apart from one of
    // the access file.
    return operation == FileOperation::Read && (!path || strstr(path, "tb_access")) ? kErrorReadFault : 0;
}

int32_t FailWrites(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Write ? kErrorWriteFault : 0;
}

TEST_F(BrokerTest, AnUnreadableAccessFileIsNotOverwrittenWithZeros)
{
    const std::vector<uint8_t> image = SessionImage("http://127.0.0.1:9/e_api_v4r10/request/");
    WriteBytes(kBrokerAccessFile, image);
    InstallFileFault(FailReadsOfAccessFile, nullptr);
    LoadBrokerAccessFile();
    // The fault is gone before the save, so a write could succeed. That nothing is saved must come
    // from the failed load, which left zeros in memory while the good session is still on disk.
    RemoveFileFault();
    EXPECT_EQ(g_brokerSession.open, 0);
    EXPECT_EQ(SaveBrokerAccessFile(), kNothingSaved);
    EXPECT_EQ(ReadBytes(kBrokerAccessFile), image);
    UseSession("http://127.0.0.1:10");   // a login opened a new session
    // A new session is worth saving again, so the block on writing ends with it.
    EXPECT_EQ(SaveBrokerAccessFile(), 0);
    EXPECT_EQ(ReadBytes(kBrokerAccessFile).size(), static_cast<size_t>(kBrokerSessionBytes));
}

TEST_F(BrokerTest, AFailedSaveKeepsTheOldFileAndDeleteRemovesIt)
{
    const std::vector<uint8_t> image = SessionImage("http://127.0.0.1:9/e_api_v4r10/request/");
    WriteBytes(kBrokerAccessFile, image);
    UseSession("http://127.0.0.1:10");
    InstallFileFault(FailWrites, nullptr);
    EXPECT_NE(SaveBrokerAccessFile(), 0);
    RemoveFileFault();
    // The old file must be whole after the failed write, so a save may not begin by emptying it.
    EXPECT_EQ(ReadBytes(kBrokerAccessFile), image);
    EXPECT_EQ(DeleteBrokerAccessFile(), 0);
    EXPECT_FALSE(Exists(kBrokerAccessFile));
}

}  // namespace

TEST(BrokerReplyJudge, OnlyAWholeClosedJsonReplyOfStatus200IsUsed)
{
    // The inner string holds closing brackets and an escaped quote, which must not count as the
    // end of anything.
    const std::string object = "{\"p_errno\":\"0\",\"a\":[{\"s\":\"x}]\\\"\"}]}";
    // An announced length of -1 stands for none given. The object has 35 characters, so its first
    // 28 end inside the string, and dropping the last 3 leaves all its brackets open. An empty
    // body matches its announced 0 and is still no JSON. The rows of 1,048,576 brackets would
    // exhaust the stack if the judge called itself once for each level.
    const struct {
        const char* name;
        uint32_t status;
        int64_t announced;
        std::string body;
        BrokerReplyVerdict verdict;
    } cases[] = {
        {"whole, announced", 200, static_cast<int64_t>(object.size()), object, BrokerReplyVerdict::Whole},
        {"whole, nothing announced, blanks around", 200, -1, " \r\n" + object + "\r\n", BrokerReplyVerdict::Whole},
        {"an array", 200, -1, "[1,[2],{}]", BrokerReplyVerdict::Whole},
        {"status 500", 500, -1, object, BrokerReplyVerdict::BadStatus},
        {"no status", 0, -1, object, BrokerReplyVerdict::BadStatus},
        {"shorter than announced", 200, static_cast<int64_t>(object.size()) + 1, object,
         BrokerReplyVerdict::ShortOfLength},
        {"longer than announced", 200, 3, object, BrokerReplyVerdict::ShortOfLength},
        {"cut in its last object", 200, -1, object.substr(0, object.size() - 3), BrokerReplyVerdict::NotClosedJson},
        {"cut inside a string", 200, -1, object.substr(0, 28), BrokerReplyVerdict::NotClosedJson},
        {"an HTML page", 200, -1, "<html>{}</html>", BrokerReplyVerdict::NotClosedJson},
        {"text after the end", 200, -1, object + "x", BrokerReplyVerdict::NotClosedJson},
        {"two objects", 200, -1, object + object, BrokerReplyVerdict::NotClosedJson},
        {"empty", 200, 0, "", BrokerReplyVerdict::NotClosedJson},
        {"deep nesting never closed", 200, -1, std::string(1 << 20, '['), BrokerReplyVerdict::NotClosedJson},
        {"deep nesting closed", 200, -1, std::string(1 << 20, '[') + std::string(1 << 20, ']'), BrokerReplyVerdict::Whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeBrokerReply(c.status, c.announced, c.body.data(), c.body.size()), c.verdict);
    }
    EXPECT_EQ(BrokerReplyError(BrokerReplyVerdict::ShortOfLength), kNetErrorCut);
    EXPECT_EQ(BrokerReplyError(BrokerReplyVerdict::NotClosedJson), kNetErrorUnexpectedReply);
    char note[192];
    // The note has to name both lengths, so that the log shows how much of the reply was lost.
    DescribeBrokerReply(BrokerReplyVerdict::ShortOfLength, 200, 2000, 1000, note, sizeof note);
    EXPECT_NE(strstr(note, "1000"), nullptr);
    EXPECT_NE(strstr(note, "2000"), nullptr);
}
