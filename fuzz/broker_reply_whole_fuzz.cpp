// Fuzz target: the judgement of a broker reply before it is used. Checked:
// the verdict does not depend on anything after the given length; a reply
// judged whole loses that judgement when cut before its last closing
// bracket or when anything but blanks follows it; a reply whose announced
// length differs from its own is never whole, nor one of another status.
#include "FuzzSupport.h"

#include "online/BrokerClient.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy with a tail that must never be read.
    std::vector<char> text(data, data + size);
    text.push_back('x');
    const char* body = text.data();
    const BrokerReplyVerdict verdict = JudgeBrokerReply(200, -1, body, size);
    FUZZ_CHECK(verdict == BrokerReplyVerdict::Whole || verdict == BrokerReplyVerdict::NotClosedJson);
    FUZZ_CHECK((verdict == BrokerReplyVerdict::Whole) == IsClosedJsonText(body, size));
    FUZZ_CHECK(JudgeBrokerReply(200, static_cast<int64_t>(size), body, size) == verdict);
    FUZZ_CHECK(JudgeBrokerReply(200, static_cast<int64_t>(size) + 1, body, size) == BrokerReplyVerdict::ShortOfLength);
    FUZZ_CHECK(JudgeBrokerReply(500, -1, body, size) == BrokerReplyVerdict::BadStatus);
    if (verdict != BrokerReplyVerdict::Whole) return 0;
    size_t last = size;
    while (last > 0 && IsBlank(body[last - 1])) --last;
    FUZZ_CHECK(last > 0 && (body[last - 1] == '}' || body[last - 1] == ']'));
    FUZZ_CHECK(!IsClosedJsonText(body, last - 1));
    FUZZ_CHECK(!IsClosedJsonText(body, size + 1));   // the 'x' after it
    return 0;
}
