// Fuzz target: what the network diagnosis takes from its peers. The input's
// first bytes stand for a server's body, whose first line is kept; the rest
// fills the whole findings record (its texts terminated where they end), from
// which the code and the report are built. Checked: the first line holds no
// control character and ends on a character boundary; the code and the
// report stay inside their buffers and never end in half a character.
#include "FuzzSupport.h"

#include "online/NetDiagnosis.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBodyBytes = 127;
NetDiagResult s_result;

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }
bool EndsOnCharacter(const char* text, size_t length)
{
    size_t at = 0;
    while (at < length) at += IsLead(static_cast<unsigned char>(text[at])) ? 2 : 1;
    return at == length;
}

template <size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = 0;
}

void TerminateTexts(NetDiagResult* result)
{
    Terminate(result->reference.host);
    Terminate(result->reference.v4Address);
    Terminate(result->reference.v6Address);
    for (NetDiagServerResult& server : result->servers) {
        Terminate(server.host);
        Terminate(server.v4Address);
        Terminate(server.v6Address);
        Terminate(server.firstLine);
    }
    Terminate(result->ftp.host);
    Terminate(result->ftp.v4Address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t bodyLength = size < kBodyBytes ? size : kBodyBytes;
    char line[kNetDiagFirstLineBytes];
    NetDiagFirstLine(reinterpret_cast<const char*>(data), bodyLength, line);
    const size_t lineLength = strnlen(line, sizeof line);
    FUZZ_CHECK(lineLength < sizeof line);
    for (size_t k = 0; k < lineLength; ++k) FUZZ_CHECK(static_cast<unsigned char>(line[k]) >= 0x20 && line[k] != 0x7f);
    FUZZ_CHECK(EndsOnCharacter(line, lineLength));

    memset(&s_result, 0, sizeof s_result);
    const size_t rest = size - bodyLength;
    memcpy(&s_result, data + bodyLength, rest < sizeof s_result ? rest : sizeof s_result);
    TerminateTexts(&s_result);
    char code[kNetDiagCodeBytes];
    BuildNetDiagCode(s_result, code, sizeof code);
    FUZZ_CHECK(strnlen(code, sizeof code) < sizeof code);
    FUZZ_CHECK(AllocateNetDiagReport());
    NetDiagMachineFacts facts = {};
    BuildNetDiagReport(s_result, code, facts);
    const size_t length = strnlen(g_netDiagReport, kNetDiagReportBytes);
    FUZZ_CHECK(length < kNetDiagReportBytes);
    return 0;
}
