// The summary at the end of an online run: the failed items (the first
// few, then a count), the first error of each kind, the stop, and where
// the log is; one box at the outermost end, none when nothing went wrong.
#include "observers/UiEventLog.h"
#include "online/CommLog.h"
#include "online/FailureCause.h"
#include "online/FailureCauseTexts.h"
#include "online/RequestRun.h"
#include "online/RunReport.h"
#include "online/RunReportTexts.h"
#include "online/TransferEnd.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Formatted()
{
    char text[4096];
    FormatRunReport(g_runReport, "LOGS", text, sizeof text);
    return text;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class RunReportTest : public ::testing::Test {
protected:
    void SetUp() override { ResetUiEventLog(); }
};

TEST_F(RunReportTest, NestedRunsTellOnceAtTheOutermostEnd)
{
    BeginRunReport();
    BeginRunReport();
    NoteRunFailure("month 1", 12029);
    EXPECT_FALSE(EndRunReport());
    EXPECT_EQ(g_uiEventLog.messages, 0);
    NoteRunFailure("month 2", 12029);
    EXPECT_TRUE(EndRunReport());
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_FALSE(IsRunReportOpen());

    BeginRunReport();
    EXPECT_FALSE(EndRunReport()) << "nothing went wrong: no box";
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_FALSE(EndRunReport()) << "an end without a begin tells nothing";
}

TEST_F(RunReportTest, TheFirstItemsAndTheFirstErrorOfEachKind)
{
    BeginRunReport();
    const uint32_t errors[] = {12029, 404, 12029, 12002, 404, 1, 2, 3, 4, 12029, 12029, 12029};
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) {
        char label[32];
        snprintf(label, sizeof label, "item%02zu", i);
        NoteRunFailure(label, errors[i]);
    }
    const std::string text = Formatted();
    for (int i = 0; i < kRunReportItems; ++i) {
        char label[32];
        snprintf(label, sizeof label, "  item%02d\r\n", i);
        EXPECT_EQ(Count(text, label), 1u) << label;
    }
    EXPECT_EQ(Count(text, "item08\r\n"), 0u);
    char more[64];
    snprintf(more, sizeof more, kTextRunMoreItems, 12 - kRunReportItems);
    EXPECT_EQ(Count(text, more), 1u);
    char first[256];
    FormatFailureCause(12029, first, sizeof first);
    EXPECT_EQ(Count(text, std::string("item00: ") + first), 1u) << "the first of the kind";
    EXPECT_EQ(Count(text, first), 1u) << "once per kind";
    FormatFailureCause(12002, first, sizeof first);
    EXPECT_EQ(Count(text, std::string("item03: ") + first), 1u);
    EXPECT_EQ(Count(text, "item05: "), 1u);
    EXPECT_EQ(Count(text, "item06: "), 0u) << "at most four kinds";
    EXPECT_NE(text.find("LOGS"), std::string::npos);
    EndRunReport();
}

// The summary says what happened in words: failures of one cause (a
// connection refused by WinINet or by the socket, a connection aborted or
// reset) count as one kind, told by the first of them with its number;
// the no-answer words name the deadline in seconds.
TEST_F(RunReportTest, CausesAreToldInWordsOncePerKind)
{
    const RequestDeadlines deadlines = {20000, 30000, 180000};
    OverrideRequestDeadlines(&deadlines);
    BeginRunReport();
    const struct {
        const char* label;
        uint32_t error;
    } failures[] = {{"a", 12029}, {"b", 10061}, {"c", 12030}, {"d", 12031}, {"e", 12002}, {"f", kNetErrorTooLarge}};
    for (const auto& failure : failures) NoteRunFailure(failure.label, failure.error);
    const std::string text = Formatted();
    char noAnswer[128];
    snprintf(noAnswer, sizeof noAnswer, kTextCauseNoAnswer, 20u);
    const struct {
        const char* told;
        const char* words;
        uint32_t error;
    } expected[] = {{"a: ", kTextCauseUnreachable, 12029}, {"c: ", kTextCauseReset, 12030},
                    {"e: ", noAnswer, 12002}, {"f: ", kTextCauseTooLarge, kNetErrorTooLarge}};
    for (const auto& row : expected) {
        char line[256];
        snprintf(line, sizeof line, "  %s%s", row.told, row.words);
        EXPECT_EQ(Count(text, line), 1u) << line << "\n" << text;
        char number[64];
        snprintf(number, sizeof number, "%u", row.error);
        EXPECT_NE(text.find(number), std::string::npos);
    }
    EXPECT_EQ(Count(text, "  b: "), 0u) << "a refusal of the socket is a refusal";
    EXPECT_EQ(Count(text, "  d: "), 0u) << "a reset is a broken connection as an abort is";
    EXPECT_EQ(Count(text, kTextCauseUnreachable), 1u);
    EndRunReport();
    OverrideRequestDeadlines(nullptr);
}

TEST_F(RunReportTest, AStopIsLoggedOnceAndTold)
{
    BeginRunReport();
    NoteRunStopped();
    NoteRunStopped();
    EXPECT_TRUE(RunWasStopped());
    const std::string text = Formatted();
    EXPECT_EQ(text.find(kTextRunStoppedSummary), 0u);
    EXPECT_EQ(Count(text, "LOGS"), 1u);
    EXPECT_TRUE(EndRunReport());
    BeginRunReport();
    EXPECT_FALSE(RunWasStopped()) << "a new run starts afresh";
    EndRunReport();
}

// A failure on the way names the address its request went to (the port
// of an override, not the built-in one); an outcome of another cause, left
// from an earlier request, names nothing.
TEST_F(RunReportTest, AFailureOnTheWayNamesTheAddressItsRequestWentTo)
{
    BeginRunReport();
    TransferOutcome refused{};
    refused.end = TransferEnd::Refused;
    refused.error = 12029;
    snprintf(refused.host, sizeof refused.host, "127.0.0.1");
    refused.port = 50123;
    NoteTransferOutcome(refused);
    NoteRunFailure("a", 12029);
    NoteRunFailure("b", kNetErrorCut);
    ForgetTransferOutcome();
    const std::string text = Formatted();
    char address[64];
    snprintf(address, sizeof address, kTextRunErrorAddress, "127.0.0.1:50123");
    EXPECT_EQ(Count(text, address), 1u) << text;
    char cut[256];
    FormatFailureCause(kNetErrorCut, cut, sizeof cut);
    EXPECT_EQ(Count(text, std::string("  b: ") + cut + "\r\n"), 1u) << text;
    EndRunReport();
}

}  // namespace
