// The network diagnosis's record turned into the code for the support
// desk, the verdict and the report, and the report buffer's limit.
#include "online/NetDiagnosis.h"
#include "online/NetDiagnosisTestTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The index is the server's place in the record, here and in kPorts, and the tests rely on it:
// servers[1] is the one whose lone failure must give the pellido2 verdict, servers[2] the
// broker's, servers[3] lantry's. Reordering one table alone pairs hosts with wrong ports, and a
// larger kNetDiagServers without a new entry leaves a null host for AllOk to print.
constexpr const char* kHosts[kNetDiagServers] = {"pellido.velmora.example", "login.pellido2.velmora.example",
                                                 "api.broker.velmora.example", "lantry.velmora.example"};
constexpr uint16_t kPorts[kNetDiagServers] = {80, 51066, 443, 80};

// The baseline the tests copy and then spoil field by field, so that a changed text can be traced
// to the fields a test touched. The record is cleared first; what is not set here, such as
// lists[1] and lists[2], stays as ClearNetDiagResult leaves it.
NetDiagResult AllOk()
{
    NetDiagResult result;
    ClearNetDiagResult(&result);
    NetDiagReferenceResult& reference = result.reference;
    snprintf(reference.host, sizeof reference.host, "127.0.0.1");
    snprintf(reference.v4Address, sizeof reference.v4Address, "127.0.0.1");
    reference.v4Ok = 1;
    reference.v4Ms = 3;
    for (int k = 0; k < kNetDiagServers; ++k) {
        NetDiagServerResult& server = result.servers[k];
        snprintf(server.host, sizeof server.host, "%s", kHosts[k]);
        server.port = kPorts[k];
        // Matches the table: index 2 is the entry with port 443.
        server.secure = k == 2;
        snprintf(server.v4Address, sizeof server.v4Address, "127.0.0.1");
        server.resolveMs = server.connectMs = 1;
        server.ok = server.connectOk = server.httpOk = 1;
        server.httpStatus = 200;
        server.httpMs = 4;
    }
    snprintf(result.ftp.host, sizeof result.ftp.host, "ftp.lantry.velmora.example");
    result.ftp.port = 21;
    result.ftp.connectOk = 1;
    result.lists[0] = {3, 0, 5};
    return result;
}

// Turns a good server into one whose name did not resolve. The flags, the status and the address
// are taken back along with setting the error, since a leftover 200 or address would make a record
// that contradicts itself. The times keep their baseline values.
void FailName(NetDiagServerResult* server, uint32_t error)
{
    server->ok = server->connectOk = server->httpOk = 0;
    server->resolveError = error;
    server->httpStatus = 0;
    server->v4Address[0] = 0;
}

// The size may be smaller than the array, to try the cutting, but must not exceed
// kNetDiagCodeBytes, because the array behind it is no longer than that.
std::string DiagCode(const NetDiagResult& result, size_t size = kNetDiagCodeBytes)
{
    char code[kNetDiagCodeBytes];
    BuildNetDiagCode(result, code, size);
    return code;
}

// The verdict is copied into the returned string while scratch still exists, so it makes no
// difference whether it points into scratch.
std::string Verdict(const NetDiagResult& result)
{
    char scratch[1024];
    return ChooseNetDiagVerdict(result, scratch, sizeof scratch);
}

// The lead bytes of two-byte characters in Shift_JIS. The bytes between the ranges, 0xA0 to 0xDF,
// count as single. The parameter is unsigned because a plain char may be negative from 0x80 up and
// would then miss both ranges.
bool IsDiagnosisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
// Walks from character to character, so the text must begin on a boundary. Trail bytes are stepped
// over without a look at their value.
bool WholeCharacters(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) at += IsDiagnosisLead(static_cast<unsigned char>(text[at])) ? 2 : 1;
    // A lead byte at the very end carries the walk one past the size: for "x" and a lone lead byte
    // it goes 0, 1, 3 while the size is 2, so the answer is false.
    return at == text.size();
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class NetDiagReport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AllocateNetDiagReport()); }
    void TearDown() override { FreeNetDiagReport(); }
    // Builds into the shared g_netDiagReport but returns a copy, which a later report or TearDown
    // cannot change. The code is the fixed word CODE, so a report test does not depend on
    // BuildNetDiagCode.
    std::string Report(const NetDiagResult& result, bool secondService = true)
    {
        NetDiagMachineFacts facts = {};
        snprintf(facts.dateTime, sizeof facts.dateTime, "2026-12-01 09:05:07");
        facts.secondServiceInUse = secondService;
        BuildNetDiagReport(result, "CODE", facts);
        return g_netDiagReport;
    }
    // Replaces the text with plain single bytes, so every position in it is a character boundary.
    // The terminator goes to index length, hence length may be at most kNetDiagReportBytes - 1.
    void FillReport(size_t length)
    {
        memset(g_netDiagReport, 'x', length);
        g_netDiagReport[length] = 0;
    }
};

TEST(NetDiagCode, NamesEveryPathAndTheFirstErrorOfEachServer)
{
    NetDiagResult mixed = AllOk();
    mixed.reference.v4Ok = 0;
    mixed.reference.v6Present = mixed.reference.v6Ok = 1;
    // Each server's error is the first non-zero of: HTTP error, resolution
    // error, HTTP status, connect error.
    mixed.servers[0] = {};
    // Servers 0 to 2 each also carry an error of lower rank that must not win: 12029 goes before
    // 10061 here, 11001 before 500, and 503 before 10060. Server 3 has nothing but its connect
    // error, so 10061 is what counts there.
    mixed.servers[0].httpError = 12029;
    mixed.servers[0].resolveError = 0;
    mixed.servers[0].connectError = 10061;
    mixed.servers[1] = {};
    mixed.servers[1].resolveError = 11001;
    mixed.servers[1].httpStatus = 500;
    mixed.servers[2] = {};
    mixed.servers[2].httpStatus = 503;
    mixed.servers[2].connectError = 10060;
    mixed.servers[3] = {};
    mixed.servers[3].connectError = 10061;
    mixed.lists[0] = {-1, 404, 5};
    mixed.lists[1] = {2, 0, 6};

    // The first two lists fail and the third one comes, which is the case for the code of an
    // active FTP list.
    NetDiagResult active = AllOk();
    active.reference.v6Present = 1;
    active.servers[3].ok = active.servers[3].httpOk = 0;
    active.servers[3].httpStatus = 404;
    active.lists[0] = {-1, 404, 5};
    active.lists[1] = {-1, 12014, 6};
    active.lists[2] = {1, 0, 7};

    NetDiagResult passiveError = AllOk();
    passiveError.lists[0] = {-1, 404, 5};
    passiveError.lists[1] = {-1, 12014, 6};
    passiveError.lists[2] = {-1, 12029, 7};
    // All three lists fail here as in passiveError; the only difference is that the second one has
    // no error, so that field alone decides which of the two expected codes applies.
    NetDiagResult httpError = passiveError;
    httpError.lists[1].error = 0;

    const struct {
        NetDiagResult result;
        const char* expected;
    } cases[] = {{AllOk(), kExpectCodeAllOk},
                 {mixed, kExpectCodeMixed},
                 {active, kExpectCodeFtpActive},
                 {passiveError, kExpectCodeListNgPassive},
                 {httpError, kExpectCodeListNgHttp}};
    for (const auto& c : cases) EXPECT_EQ(c.expected, DiagCode(c.result));
}

TEST(NetDiagCode, IsCutToItsBufferOnACharacterBoundary)
{
    const std::string whole = DiagCode(AllOk());
    // The last size is the code's length plus its terminator, where nothing may be cut; size 1 has
    // room for the terminator alone.
    for (size_t size = 1; size <= whole.size() + 1; ++size) {
        const std::string cut = DiagCode(AllOk(), size);
        EXPECT_LE(cut.size(), size - 1) << size;
        EXPECT_EQ(whole.compare(0, cut.size(), cut), 0) << size;
        EXPECT_TRUE(WholeCharacters(cut)) << size;
        // Guards against cutting too much: the text may be at most two bytes shorter than the
        // room, so a size of 10 holds 9 bytes and must bring at least 7. Size 1 is taken apart
        // because size - 2 would wrap round, being unsigned.
        EXPECT_GE(cut.size() + 1, size > 1 ? size - 2 : 0) << size;
    }
}

TEST(NetDiagVerdict, FollowsTheFailedServersAndTheReference)
{
    NetDiagResult dns = AllOk();
    for (NetDiagServerResult& server : dns.servers) FailName(&server, 11002);
    dns.reference.v4Ok = 0;

    // No server is ok, but only the first has a resolution error, which keeps this out of the DNS
    // verdict. The next two records are copies with one reference flag changed, so the reference
    // alone must move the verdict: IPv6 only, then neither, then IPv4 up as well.
    NetDiagResult ipv6Only = AllOk();
    for (NetDiagServerResult& server : ipv6Only.servers) server.ok = 0;
    ipv6Only.servers[0].resolveError = 11001;   // not all unresolved
    ipv6Only.reference.v4Ok = 0;
    ipv6Only.reference.v6Present = ipv6Only.reference.v6Ok = 1;

    NetDiagResult offline = ipv6Only;
    offline.reference.v6Ok = 0;

    NetDiagResult allFailedReferenceUp = ipv6Only;
    allFailedReferenceUp.reference.v4Ok = 1;

    NetDiagResult ftpOnly = AllOk();
    ftpOnly.lists[0] = {-1, 404, 1};
    ftpOnly.lists[1] = {-1, 12029, 1};
    ftpOnly.lists[2] = {-1, 12029, 1};

    NetDiagResult only[kNetDiagServers] = {AllOk(), AllOk(), AllOk(), AllOk()};
    // Each record has a single failed server. Three of them have a verdict of their own, while the
    // first gets the same partial verdict as two failures together.
    for (int k = 0; k < kNetDiagServers; ++k) only[k].servers[k].ok = 0;
    NetDiagResult two = AllOk();
    two.servers[1].ok = two.servers[2].ok = 0;

    const struct {
        const char* name;
        NetDiagResult result;
        const char* start;
    } cases[] = {
        {"dns", dns, kExpectVerdictDns},
        {"ipv6 only", ipv6Only, kExpectVerdictIpv4OverIpv6},
        {"offline", offline, kExpectVerdictOffline},
        {"all servers failed, reference up", allFailedReferenceUp, kExpectVerdictPartial},
        {"ftp only", ftpOnly, kExpectVerdictFtpOnly},
        {"all ok", AllOk(), kExpectVerdictAllOk},
        {"only 1", only[0], kExpectVerdictPartial},
        {"only 2", only[1], kExpectVerdictPellido2},
        {"only 3", only[2], kExpectVerdictBroker},
        {"only 4", only[3], kExpectVerdictLantry},
        {"two", two, kExpectVerdictPartial},
    };
    // Searching backwards from position 0 can match only at the start, so what follows the
    // expected opening is left open.
    for (const auto& c : cases) EXPECT_EQ(Verdict(c.result).rfind(c.start, 0), 0u) << c.name << ": " << Verdict(c.result);
}

TEST_F(NetDiagReport, ClockNoteTakesTheFirstServerThatSentADate)
{
    // The note needs a difference of more than 60 either way: 60 and -60 give none, 90 and -61 do.
    // In the second case the first server's 60 settles it although the second is 500 off; in the
    // last the first sent no date, so the second's 90 is used.
    const struct {
        int32_t first, second;
        bool firstSeen;
        const char* note;   // null: no note
    } cases[] = {
        {90, 0, true, kExpectClockNote90}, {60, 500, true, nullptr},       {-60, 0, true, nullptr},
        {-61, 0, true, kExpectClockNoteMinus61}, {0, 90, false, kExpectClockNote90},
    };
    for (const auto& c : cases) {
        NetDiagResult result = AllOk();
        result.servers[0].dateSeen = c.firstSeen;
        result.servers[0].clockDifference = c.first;
        result.servers[1].dateSeen = 1;
        result.servers[1].clockDifference = c.second;
        const std::string report = Report(result);
        if (c.note)
            EXPECT_TRUE(Contains(report, c.note)) << c.first << " " << c.second;
        else
            EXPECT_FALSE(Contains(report, kExpectClockNotePrefix)) << c.first << " " << c.second;
    }
}

TEST_F(NetDiagReport, SaysWhatEachProbeFound)
{
    // The findings are mixed on purpose and need not agree within a server: server 0 has a refused
    // connect but still a first line and a date. lists[2] stays untouched after lists[1]
    // succeeded, which the report must tell as not tried.
    NetDiagResult result = AllOk();
    result.servers[1].httpStatus = 401;
    result.servers[1].httpMs = 7;
    result.servers[3].ok = result.servers[3].httpOk = 0;
    result.servers[3].httpStatus = 404;
    result.servers[3].httpMs = 9;
    result.servers[0].connectOk = 0;
    result.servers[0].connectError = 10061;
    result.servers[0].connectMs = 2;
    snprintf(result.servers[0].firstLine, sizeof result.servers[0].firstLine, "first line");
    result.servers[0].dateSeen = 1;
    result.servers[0].clockDifference = 90;
    result.lists[0] = {-1, 404, 5};
    result.lists[1] = {2, 0, 6};

    const std::string report = Report(result);
    EXPECT_EQ(report.rfind(std::string(kExpectReportTitle) + "CODE\r\n", 0), 0u) << report;
    for (const char* part : {kExpect401Note, kExpect404Lantry, kExpectReferenceNoV6, kExpectRefusedConnect,
                             kExpectBodyAndClock, kExpectListNotPlaced, kExpectActiveNotTried, kExpectServer3Https})
        EXPECT_TRUE(Contains(report, part)) << part << "\n" << report;
    // True when the last occurrence of the numbers line ends exactly where the report ends, so
    // nothing may be appended after it.
    EXPECT_EQ(report.size() - strlen(kExpectNumbersLine), report.rfind(kExpectNumbersLine));
    EXPECT_TRUE(WholeCharacters(report));
}

TEST_F(NetDiagReport, NoNetworkNamesTheResolverErrors)
{
    NetDiagResult result = AllOk();
    snprintf(result.reference.host, sizeof result.reference.host, "reference.velmora.example");
    result.reference.v4Ok = 0;
    result.reference.resolveError = result.reference.v4Error = result.reference.v6Error = 11002;
    for (NetDiagServerResult& server : result.servers) FailName(&server, 11002);
    result.ftp.connectOk = 0;
    result.ftp.error = 11002;
    result.lists[0] = {-1, 12007, 1};
    result.lists[1] = {-1, 12007, 1};
    result.lists[2] = {-1, 12007, 1};
    EXPECT_EQ(kExpectCodeNoNetwork, DiagCode(result));
    const std::string report = Report(result);
    for (const char* part : {kExpectReferenceNoName, kExpectNameFailedLine, kExpectVerdictDns})
        EXPECT_TRUE(Contains(report, part)) << part << "\n" << report;
}

// The text stops growing at 65,534 bytes; a piece that does not fit is cut
// at the buffer's end, never inside a double-byte character.
TEST_F(NetDiagReport, AppendStopsAtItsLimit)
{
    const std::string kanji = kTestKanjiA;
    // The room ends at kNetDiagReportBytes - 1, one byte past kNetDiagReportFull. From Full - 1,
    // "ab" therefore still fits whole, but "x" with a two-byte character would need one byte more:
    // the x stays, the half character is dropped, and the length is Full. From Full on, nothing is
    // added.
    const struct {
        size_t filled;
        std::string piece;
        size_t expected;
    } cases[] = {
        {kNetDiagReportFull - 2, "ab", kNetDiagReportFull},
        {kNetDiagReportFull - 1, "ab", kNetDiagReportBytes - 1},
        {kNetDiagReportFull - 1, "x" + kanji, kNetDiagReportFull},
        {kNetDiagReportFull - 2, "x" + kanji, kNetDiagReportBytes - 1},
        {kNetDiagReportFull, "ab", kNetDiagReportFull},
        {kNetDiagReportBytes - 1, "ab", kNetDiagReportBytes - 1},
    };
    for (const auto& c : cases) {
        FillReport(c.filled);
        AppendNetDiagReport("%s", c.piece.c_str());
        const std::string text = g_netDiagReport;
        EXPECT_EQ(c.expected, text.size()) << c.filled << " " << c.piece.size();
        EXPECT_TRUE(WholeCharacters(text.substr(c.filled))) << c.filled;
    }
    // A report built on a full buffer starts afresh.
    FillReport(kNetDiagReportBytes - 1);
    // Had the old filling stayed, the report would begin with x and not with its title.
    EXPECT_EQ(Report(AllOk()).rfind(kExpectReportTitle, 0), 0u);
}

TEST(NetDiagFirstLine, EndsAtTheLineBreakWithBlanksForControlCharacters)
{
    const std::string kanji = kTestKanjiA;
    // At most 79 bytes are kept: 77 and a two-byte character make exactly 79, while 78 and one
    // would make 80. The literal after \x01 is split because the c is a hex digit and would
    // otherwise join the escape.
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"<html>\r\n<body>", "<html>"},
        {"a\tb\x01" "c\nnext", "a b c"},
        {std::string(100, 'z'), std::string(79, 'z')},
        // The 79th byte would be half a character: it is left out.
        {std::string(78, 'z') + kanji, std::string(78, 'z')},
        {std::string(77, 'z') + kanji, std::string(77, 'z') + kanji},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[kNetDiagFirstLineBytes];
        NetDiagFirstLine(c.body.data(), c.body.size(), out);
        EXPECT_EQ(c.expected, out);
    }
}

}  // namespace
