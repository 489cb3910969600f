// The rules of a request's ending: which redirects it follows, what an
// error number stands for, and the outcome each thread keeps.
#include "online/CommLog.h"
#include "online/TransferEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Checks three small parts of how a request ends: the verdict on a redirect's target, the ending
// that belongs to an error number, and the outcome kept for each thread. The first two are tables
// of inputs and expected answers. The last notes an outcome, looks for it from a second thread and
// then forgets it. A case's path is compared only where the verdict is Follow.
struct RedirectCase {
    const char* location;
    RedirectVerdict verdict;
    const char* path;
};

TEST(TransferEnd, ARedirectIsFollowedOnlyOnItsOwnHostAndPort)
{
    // An address without a path is followed to "/", and a query alone gets a "/" before it.
    // Without a port, http means 80, so the same host is Elsewhere here. "8080.evil.example" is no
    // port number, which makes the address Invalid rather than Elsewhere.
    const RedirectCase cases[] = {
        {"/data/2026/202611.php", RedirectVerdict::Follow, "/data/2026/202611.php"},
        {"http://127.0.0.1:8080/a?b=c", RedirectVerdict::Follow, "/a?b=c"},
        {"http://127.0.0.1:8080", RedirectVerdict::Follow, "/"},
        {"http://127.0.0.1:8080?x=1", RedirectVerdict::Follow, "/?x=1"},
        {"http://LOCALHOST.example:8080/", RedirectVerdict::Elsewhere, ""},
        {"http://127.0.0.1:8081/a", RedirectVerdict::Elsewhere, ""},
        {"http://127.0.0.1/a", RedirectVerdict::Elsewhere, ""},
        {"http://127.0.0.2:8080/a", RedirectVerdict::Elsewhere, ""},
        {"http://127.0.0.1:8080.evil.example/a", RedirectVerdict::Invalid, ""},
        {"https://127.0.0.1:8080/a", RedirectVerdict::Elsewhere, ""},
        {"//127.0.0.1:8080/a", RedirectVerdict::Elsewhere, ""},
        {"", RedirectVerdict::Invalid, ""},
        {"http://:8080/a", RedirectVerdict::Invalid, ""},
        {"http://127.0.0.1:99999/a", RedirectVerdict::Invalid, ""},
        {"next.php", RedirectVerdict::Invalid, ""},
    };
    for (const RedirectCase& c : cases) {
        char path[64] = "";
        EXPECT_EQ(JudgeRedirect(c.location, "127.0.0.1", 8080, path, sizeof path), c.verdict) << c.location;
        if (c.verdict == RedirectVerdict::Follow) {
            EXPECT_STREQ(path, c.path) << c.location;
        }
    }
    char small[8];
    // The path needs 17 bytes with its end and the buffer has 8. It is refused as a whole, since a
    // shortened path would ask for another page.
    EXPECT_EQ(JudgeRedirect("/a-path-too-long", "h", 80, small, sizeof small), RedirectVerdict::Invalid);
    // Host names compare without regard to case, and the missing port counts as 80.
    EXPECT_EQ(JudgeRedirect("http://H/x", "h", 80, small, sizeof small), RedirectVerdict::Follow);
}

TEST(TransferEnd, AnErrorNumberTellsItsEnding)
{
    const std::pair<uint32_t, TransferEnd> cases[] = {
        {0, TransferEnd::Done},
        {12029, TransferEnd::Refused},
        {12002, TransferEnd::NoAnswer},
        {kNetErrorTimedOut, TransferEnd::NoAnswer},
        {12030, TransferEnd::Reset},
        {12031, TransferEnd::Reset},
        {kNetErrorCut, TransferEnd::Cut},
        {kNetErrorTooLarge, TransferEnd::TooLarge},
        {kNetErrorRedirectLoop, TransferEnd::RedirectLoop},
        {kNetErrorRedirectElsewhere, TransferEnd::RedirectElsewhere},
        {kNetErrorStopped, TransferEnd::Stopped},
        {12007, TransferEnd::NameNotFound},
        {404, TransferEnd::Other},
    };
    for (const auto& [error, end] : cases) EXPECT_EQ(TransferEndOfError(error), end) << error;
    // 999999 stands for a number without a text of its own, so these three must not fall back to
    // the general one.
    for (uint32_t error : {kNetErrorRedirectLoop, kNetErrorRedirectElsewhere, kNetErrorCut})
        EXPECT_STRNE(GetErrorText(error), GetErrorText(999999)) << error;
}

TEST(TransferEnd, EachThreadKeepsItsOwnOutcome)
{
    // Drops what an earlier test on this thread may have left.
    ForgetTransferOutcome();
    TransferOutcome outcome{};
    outcome.end = TransferEnd::Refused;
    outcome.error = 12029;
    snprintf(outcome.host, sizeof outcome.host, "127.0.0.1");
    outcome.port = 51066;
    NoteTransferOutcome(outcome);
    // The new thread has noted nothing and must see None, although this thread's outcome is
    // already set. The join ends it before the checks go on.
    std::thread([] { EXPECT_EQ(LastTransferOutcome().end, TransferEnd::None); }).join();
    char address[64];
    FormatTransferAddress(LastTransferOutcome(), address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1:51066");
    ForgetTransferOutcome();
    EXPECT_EQ(LastTransferOutcome().end, TransferEnd::None);
}

}  // namespace
