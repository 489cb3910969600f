// The communication log's lines, its file and old part, its lock, and the
// error texts of the network code.
#include "OnlineTestSupport.h"

#include "observers/PlatformTestHooks.h"
#include "online/CommLog.h"
#include "online/CommLogTestTexts.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every line is formatted at the one moment kTestMoment, so whole lines can be compared byte for
// byte. Each call also checks that the returned length is the text's length without its
// terminating zero.
std::string Line(const char* operation, const char* host, uint32_t port, const char* path, uint32_t error,
                 uint32_t elapsed, const char* extra)
{
    char line[kCommLogLineBytes];
    size_t length = FormatCommLogLine(line, kTestMoment, operation, host, port, path, error, elapsed, extra);
    EXPECT_EQ(length, strlen(line));
    return std::string(line, length);
}

// The bytes 0xA0 to 0xDF, between the two ranges, are single-byte katakana in code page 932 and
// must not swallow the byte after them.
bool IsLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// True when text is a sequence of whole code page 932 characters.
bool EndsOnCharacterBoundary(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) at += IsLead(static_cast<unsigned char>(text[at])) ? 2 : 1;
    // A lead byte left alone at the end makes the last step overshoot: for "a\x83" the position
    // goes 0, 1, 3 while the size is 2, so the comparison fails.
    return at == text.size();
}

TEST(CommLogLine, BothLayoutsByteForByte)
{
    EXPECT_EQ(Line("Lantry", "lantry.velmora.example", 80, "/list/stockinfo.txt", 404, 1234, kTestHttpStatusExtra),
              kExpectLineWithPort);
    // Port 0 leaves out the colon and port; a null path is an empty field,
    // which puts four blanks in a row.
    EXPECT_EQ(Line("Pellido2", "127.0.0.1", 0, nullptr, 0, 15, nullptr), kExpectLineNullPath);
    // With every pointer null the result is still a complete line. The file tests below use the
    // same expected text as a known line to append.
    EXPECT_EQ(Line(nullptr, nullptr, 0, nullptr, 0, 0, nullptr), kExpectLineAllNull);
}

TEST(CommLogLine, ResultOfAnErrorNamesItsNumberAndText)
{
    const std::string line = Line("TS", "h", 443, "/login", 401, 0, nullptr);
    EXPECT_NE(line.find(kExpectResult401), std::string::npos) << line;
}

// No password, password hash or token reaches a line, in the path or the
// extra text; the rest of the line stays as it was.
TEST(CommLogLine, SecretsAreMaskedInEveryField)
{
    // In each row, kept is the piece that must come out unharmed around the mask. The two blanks
    // after the first row's mask show that the mask ends with its field, and the upper-case
    // PASSWORD shows that keys match in either case. In compass and bypass the letters "pass" are
    // only part of another word, so those values stay.
    const struct {
        const char* path;
        const char* extra;
        const char* kept;
    } cases[] = {
        {"/?userid=me@mail.example&passwd=Secret-1", nullptr, "/?userid=me@mail.example&passwd=***  "},
        {"/?hashcd=0123456789abcdef0123456789abcdef&dlname=day20261201g", nullptr, "/?hashcd=***&dlname=day20261201g"},
        {"/login", "{\"sPassword\":\"Secret-1\",\"sUserId\":\"me\"}", "{\"sPassword\":\"***\",\"sUserId\":\"me\"}"},
        {"/a?PASSWORD=Secret-1 next", "token=Secret-1", "/a?PASSWORD=*** next"},
        {"/?compass=north&bypass=1", nullptr, "/?compass=north&bypass=1"},
        // A double-byte character whose second byte is a letter ends no key.
        {"/\x83\x41passwd=Secret-1", nullptr, "/\x83\x41passwd=***"},
    };
    for (const auto& c : cases) {
        const std::string line = Line("Pellido2", "127.0.0.1", 51066, c.path, 0, 5, c.extra);
        EXPECT_EQ(line.find("Secret-1"), std::string::npos) << line;
        // The row with hashcd holds a hash and not "Secret-1", so it needs a search of its own;
        // half of the hash's digits is enough to show a leak.
        EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;
        EXPECT_NE(line.find(c.kept), std::string::npos) << line;
    }
}

// A line that would not fit loses its extra text first, never half a
// double-byte character, and still ends in CR LF.
TEST(CommLogLine, LongTextIsCutBeforeTheLineBreak)
{
    struct Case {
        // These are sizes to aim for: the path is built from whole runs and may end up somewhat
        // longer than pathBytes.
        size_t pathBytes;
        size_t extraKanji;
        int pathOffset;   // 1 puts the path's double-byte characters on odd positions
    };
    const Case cases[] = {{10, 600, 0}, {10, 600, 1}, {900, 200, 0}, {900, 200, 1}, {1200, 10, 0}, {1200, 10, 1}};
    for (const Case& c : cases) {
        // The leading 'p' moves each double-byte character by one position. A cut at a fixed byte
        // count then falls between two characters in one case of a pair and inside a character in
        // the other, so both are tried.
        std::string path(static_cast<size_t>(c.pathOffset), 'p');
        while (path.size() < c.pathBytes) path += kTestKanjiRun;
        std::string extra;
        for (size_t i = 0; i < c.extraKanji; ++i) extra += kTestKanjiRun;
        const std::string line = Line("Pellido", "127.0.0.1", 8080, path.c_str(), 0, 1, extra.c_str());
        SCOPED_TRACE(testing::Message() << "path " << c.pathBytes << " extra " << c.extraKanji);
        // The buffer also holds the terminating zero, so the text has at most kCommLogLineBytes -
        // 1 bytes.
        EXPECT_LE(line.size(), kCommLogLineBytes - 1);
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        // The first line break found is the one at the end, so the cut neither doubles it nor
        // leaves one inside the line.
        EXPECT_EQ(line.find("\r\n"), line.size() - 2);
        EXPECT_TRUE(EndsOnCharacterBoundary(line.substr(0, line.size() - 2)));
        // For the longer paths the test asks only for a valid line and does not say how much of
        // the path survives.
        if (c.pathBytes < 100) {
            // The head is whole: only the extra text was cut.
            EXPECT_NE(line.find(path), std::string::npos);
            // The text should nearly fill the buffer. The bound lies two bytes below the longest
            // possible text, which leaves room for the byte given up when a double-byte character
            // does not fit.
            EXPECT_GE(line.size(), kCommLogLineBytes - 3);
        }
    }
}

struct ErrorTextRow {
    uint32_t number;
    const char* expected;
};

TEST(ErrorText, EveryRowAndRangeOfTheTable)
{
    // Several numbers share one text, such as 10060 and 12002 for a time-out. The rows 99, 600,
    // 11999 and 13000 lie one step outside the HTTP and WinINet ranges, so a range widened by one
    // shows up here.
    const ErrorTextRow rows[] = {
        {0, kExpectNone},
        {1, kExpectUnexpectedReply},
        {2, kExpectLocalFile},
        {5, kExpectRedirectLoop},
        {6, kExpectRedirectElsewhere},
        {7, kExpectCut},
        {200, kExpectHttpOk},
        {301, kExpectMoved},
        {302, kExpectMoved},
        {401, kExpectUnauthorized},
        {403, kExpectForbidden},
        {404, kExpectNotFound},
        {500, kExpectServerError},
        {502, kExpectServerError},
        {503, kExpectServerError},
        {504, kExpectServerError},
        {10013, kExpectSockAccess},
        {10051, kExpectSockNet},
        {10060, kExpectTimedOut},
        {10061, kExpectRefused},
        {10065, kExpectHostUnreachable},
        {11001, kExpectHostNotFound},
        {11002, kExpectDnsAgain},
        {11003, kExpectDnsNoRecovery},
        {11004, kExpectDnsNoData},
        {12002, kExpectTimedOut},
        {12005, kExpectInvalidUrl},
        {12007, kExpectNameNotResolved},
        {12017, kExpectCancelled},
        {12029, kExpectCannotConnect},
        {12030, kExpectAborted},
        {12031, kExpectReset},
        {12037, kExpectCertDate},
        {12038, kExpectCertName},
        {12045, kExpectCertAuthority},
        {12152, kExpectInvalidResponse},
        {12157, kExpectSecureChannel},
        {12163, kExpectOffline},
        // The HTTP range around the table's numbers.
        {100, kExpectHttpOther},
        {501, kExpectHttpOther},
        {599, kExpectHttpOther},
        // Outside every range; a negative number compares as a large one.
        {3, kExpectUserStopped},
        {4, kExpectReplyTooLarge},
        {8, kExpectUnknown},
        {99, kExpectUnknown},
        {600, kExpectUnknown},
        {11999, kExpectUnknown},
        {13000, kExpectUnknown},
        {static_cast<uint32_t>(-1), kExpectUnknown},
    };
    for (const ErrorTextRow& row : rows) EXPECT_STREQ(GetErrorText(row.number), row.expected) << row.number;
}

// The rest of the WinINet range takes the system's text where the system
// has one (never in the native build), else the fallback.
TEST(ErrorText, OtherWinInetErrorsTakeTheSystemTextOrTheFallback)
{
    // The first and last numbers of the range are taken along with 12001, so the fallback is tried
    // at both ends.
    for (uint32_t number : {12000u, 12001u, 12999u}) {
        const char* text = GetErrorText(number);
        ASSERT_NE(text, nullptr);
        EXPECT_GT(strlen(text), 0u);
        // A text of 255 bytes still fits a buffer of 256 with its terminating zero.
        EXPECT_LE(strlen(text), 255u);
        const char* system = SystemWinInetText(number);
        EXPECT_STREQ(text, system ? system : kExpectWinInetOther) << number;
        if (system) {
            // The system's message texts usually end in CR LF. Left in place, that would break a
            // log line in two, so the end must already be trimmed.
            const char last = system[strlen(system) - 1];
            EXPECT_TRUE(last != '\r' && last != '\n' && last != ' ');
        }
    }
}

TEST(ErrorText, ForcedFallbackForASystemText)
{
    // The flag is global and would change the other error text tests, so it is put back at the
    // end. EXPECT does not leave the test on a failure, which means the reset is reached either
    // way.
    g_forceWinInetTextFallback = true;
    EXPECT_STREQ(GetErrorText(12001), kExpectWinInetOther);
    g_forceWinInetTextFallback = false;
}

TEST(ErrorText, WinInetRangeIsHalfOpen)
{
    EXPECT_FALSE(IsWinInetError(11999));
    EXPECT_TRUE(IsWinInetError(12000));
    EXPECT_TRUE(IsWinInetError(12999));
    EXPECT_FALSE(IsWinInetError(13000));
    // As an unsigned number -12001 is 4294955295, far above 12999, so a negative error cannot fall
    // into the range.
    EXPECT_FALSE(IsWinInetError(static_cast<uint32_t>(-12001)));
}

TEST(ErrorText, FormatErrorNumberCutsAtACharacterBoundary)
{
    char whole[256];
    const int length = FormatErrorNumber(whole, sizeof whole, 401);
    EXPECT_STREQ(whole, kExpectResult401);
    EXPECT_EQ(length, static_cast<int>(strlen(kExpectResult401)));
    // The sizes run from 1, which has room for the terminating zero alone, to the text's length
    // plus one, where the whole text just fits.
    for (size_t size = 1; size < strlen(kExpectResult401) + 2; ++size) {
        char cut[256];
        // The fill makes a missing terminating zero visible at cut[written], and a write past the
        // given size visible at cut[size].
        memset(cut, 'x', sizeof cut);
        const int written = FormatErrorNumber(cut, size, 401);
        EXPECT_LT(static_cast<size_t>(written), size);
        EXPECT_EQ(cut[written], 0);
        EXPECT_EQ(cut[size], 'x');   // nothing past the buffer
        EXPECT_TRUE(EndsOnCharacterBoundary(cut));
        // What remains must be the beginning of the full text, so a cut drops only the end and
        // replaces nothing.
        EXPECT_EQ(std::string(kExpectResult401).compare(0, static_cast<size_t>(written), cut), 0);
    }
    EXPECT_EQ(FormatErrorNumber(nullptr, 10, 401), 0);
}

// --- The file ------------------------------------------------------------------

using CommLogFile = UserFoldersTest;

TEST_F(CommLogFile, LinesAreAppendedToTheLogFile)
{
    WriteCommLog("Lantry", "lantry.velmora.example", 80, "/list/stockinfo.txt", 404, 1234, kTestHttpStatusExtra);
    WriteCommLog("Pellido2", "127.0.0.1", 0, nullptr, 0, 15, nullptr);
    // Both lines must follow each other in the order of the calls with nothing between them. The
    // comparison with fixed text holds only while the clock of these tests gives kTestMoment.
    EXPECT_EQ(FileText(LogPath()), std::string(kExpectLineWithPort) + kExpectLineNullPath);
    EXPECT_EQ(FileText(OldPartPath()), "");
}

TEST_F(CommLogFile, ALogOfOneMebibyteMovesToTheOldPartBeforeTheNextLine)
{
    char folder[512];
    ASSERT_TRUE(GetCommLogFolder(folder, sizeof folder));
    struct Case {
        size_t size;
        bool moves;
    };
    // The size before the write decides, not the size after it. A log of 1048575 bytes, one below
    // 1024 * 1024, still takes the line and so ends above the limit; at 1048576 it is moved first
    // and the line starts a new file.
    for (const Case& c : {Case{1048575, false}, Case{1048576, true}, Case{1048577, true}}) {
        SCOPED_TRACE(c.size);
        const std::string old(c.size, 'a');
        WriteFile(LogPath(), old);
        // An old part is already there in each case: a move must replace it, not add to it or fail
        // because of it, and without a move it must stay as it was.
        WriteFile(OldPartPath(), "previous old part");
        WriteCommLog(nullptr, nullptr, 0, nullptr, 0, 0, nullptr);
        if (c.moves) {
            EXPECT_EQ(FileText(LogPath()), kExpectLineAllNull);
            EXPECT_EQ(FileText(OldPartPath()), old);
        } else {
            EXPECT_EQ(FileText(LogPath()), old + kExpectLineAllNull);
            EXPECT_EQ(FileText(OldPartPath()), "previous old part");
        }
    }
}

TEST_F(CommLogFile, WithoutTheFolderNothingIsWritten)
{
    g_platformTestHooks.specialFoldersMissing = true;
    WriteCommLog("Lantry", "h", 80, "/", 0, 0, nullptr);
    // The text put in beforehand shows that a failed call empties the buffer and does not leave
    // old content that could pass for a folder.
    char folder[512] = "untouched";
    EXPECT_FALSE(GetCommLogFolder(folder, sizeof folder));
    EXPECT_STREQ(folder, "");
    g_platformTestHooks.specialFoldersMissing = false;
    EXPECT_EQ(FileText(LogPath()), "");
    // The failed write must not have made the log's folder either.
    EXPECT_FALSE(PlatformFolderExists((folder_ + "\\Velmora22").c_str()));
}

TEST_F(CommLogFile, FolderIsNamedAndCreated)
{
    char folder[512];
    EXPECT_FALSE(GetCommLogFolder(nullptr, 100));
    EXPECT_FALSE(GetCommLogFolder(folder, 0));
    ASSERT_TRUE(GetCommLogFolder(folder, sizeof folder));
    EXPECT_EQ(std::string(folder), folder_ + "\\Velmora22");
    EXPECT_TRUE(PlatformFolderExists(folder));
    // Eight bytes cannot hold the path, and the result must be an empty string, since a cut path
    // would name some other folder.
    char tooSmall[8] = "x";
    EXPECT_FALSE(GetCommLogFolder(tooSmall, sizeof tooSmall));
    EXPECT_STREQ(tooSmall, "");
}

TEST_F(CommLogFile, LastNetErrorIsLoggedAndReturned)
{
    PlatformSetLastError(12029);
    // The system's error wins over the 11 handed in, which counts only when the last error is 0,
    // as in the second call.
    EXPECT_EQ(LogLastNetError("Pellido", "127.0.0.1", 80, "InternetConnect", 11), 12029u);
    PlatformSetLastError(0);
    EXPECT_EQ(LogLastNetError("Pellido", "127.0.0.1", 80, "InternetReadFile", 11), 11u);
    const std::string text = FileText(LogPath());
    char result[256];
    // The expected field comes from the same formatter, so this test checks where the result
    // stands in the line and not its wording.
    FormatErrorNumber(result, sizeof result, 12029);
    EXPECT_NE(text.find(std::string("127.0.0.1:80  InternetConnect  ") + result + "  0 "), std::string::npos) << text;
    // A call that failed without a system error is logged with the error
    // the caller tells, never as "OK".
    FormatErrorNumber(result, sizeof result, 11);
    EXPECT_NE(text.find(std::string("127.0.0.1:80  InternetReadFile  ") + result + "  0 "), std::string::npos) << text;
    EXPECT_EQ(text.find("  OK  "), std::string::npos) << text;
}

// Two threads writing the very first line at the same moment: both lines land.
TEST_F(CommLogFile, TwoThreadsWritingTheFirstLineBothLand)
{
    // Each thread counts itself in and spins until both are there, so neither can finish its write
    // before the other has started.
    std::atomic<int> ready{0};
    auto writer = [&ready](const char* label) {
        ++ready;
        while (ready.load() < 2) {}
        WriteCommLog(label, "127.0.0.1", 0, "/", 0, 0, nullptr);
    };
    std::thread first(writer, "first"), second(writer, "second");
    first.join();
    second.join();
    const std::string text = FileText(LogPath());
    // Either thread may come first, so each label is looked for on its own, right after the
    // bracket that closes the time.
    EXPECT_NE(text.find("] first  "), std::string::npos);
    EXPECT_NE(text.find("] second  "), std::string::npos);
    // Both threads may find the lock not yet made, and still only one of them may make it.
    EXPECT_EQ(CommLogLock().creations.load(), 1u);
}

TEST(LazyLock, ManyFirstUsersMakeItOnce)
{
    // A lock of the test's own is sure to be unmade when the threads arrive, whatever other tests
    // have written to the log before.
    LazyLock lock;
    std::atomic<int> ready{0};
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            ++ready;
            // The number here must match the number of threads started: with fewer threads the
            // count is never reached and the loop does not end.
            while (ready.load() < 8) {}
            std::lock_guard<std::mutex> hold(EnsureLazyLock(lock));
            // If two threads were given different mutexes, or one that was not ready, both could
            // be inside at once and the count would reach 2. The count goes down again before hold
            // releases the mutex at the end of the lambda.
            if (++inside > 1) overlapped = true;
            --inside;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(lock.creations.load(), 1u);
    EXPECT_EQ(lock.state.load(), 2u);
    EXPECT_FALSE(overlapped.load());
}

}  // namespace
