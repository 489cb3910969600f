/*
 * Moves the broker session between g_brokerSession and tb_access.dat as one raw block of 1208
 * bytes. The load runs first, because it decides whether the file may later be overwritten:
 * s_accessFileUnreadable carries that answer to the save. The image check is kept apart from the
 * file reading, so it works on any buffer.
 */
#include "online/BrokerFiles.h"

#include "platform/Platform.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/WholeFile.h"

#include <cstring>

BrokerSession g_brokerSession = {};
BrokerLastReply g_brokerLastReply = {};
BrokerLinkState g_brokerLinkState = {};

namespace {

// tb_access.dat was there but could not be read: zeros must not replace it.
bool s_accessFileUnreadable = false;

template <size_t N>
void Terminate(char (&field)[N])
{
    field[N - 1] = 0;
}

}  // namespace

// The session is zeroed before the checks, so a false return cannot leave old URLs behind. An
// image of 1207 or 1209 bytes is refused before anything is copied.
bool ReadBrokerAccessImage(const void* image, int64_t size, BrokerSession* session)
{
    *session = BrokerSession{};
    if (!image || size != kBrokerSessionBytes) return false;
    memcpy(session, image, sizeof *session);
    // A damaged file must not lead a later read past a field.
    Terminate(session->requestUrl);
    Terminate(session->masterUrl);
    Terminate(session->priceUrl);
    Terminate(session->eventUrl);
    Terminate(session->taxClass);
    Terminate(session->jsonFormat);
    Terminate(session->businessDate);
    if (strstr(session->requestUrl, kBrokerApiPathMark)) return true;
    *session = BrokerSession{};
    return false;
}

void LoadBrokerAccessFile()
{
    g_brokerSession = BrokerSession{};
    s_accessFileUnreadable = false;
    MakeDataRootCurrent();
    int64_t size = 0;
    const int32_t sizeError = QueryFileSize(kBrokerAccessFile, &size);
    if (sizeError != 0) {
        s_accessFileUnreadable = !IsMissingFileError(sizeError);
        return;
    }
    if (size != kBrokerSessionBytes) return;
    uint8_t image[kBrokerSessionBytes];
    int64_t read = 0;
    if (ReadFileInto(kBrokerAccessFile, image, sizeof image, &read) != 0 || read != kBrokerSessionBytes) {
        s_accessFileUnreadable = true;
        return;
    }
    if (!ReadBrokerAccessImage(image, read, &g_brokerSession)) g_privateSettings.brokerFetchAllowed = 0;
}

int32_t SaveBrokerAccessFile()
{
    // OpenBrokerSession sets open to 1 before it saves, which lets a new login replace the
    // unreadable file. With open at 0 the file is left as it was.
    if (s_accessFileUnreadable && !g_brokerSession.open) return kNothingSaved;
    MakeDataRootCurrent();
    const int32_t error = WriteWholeFile(kBrokerAccessFile, &g_brokerSession, sizeof g_brokerSession);
    if (error == 0) s_accessFileUnreadable = false;
    return error;
}

int32_t DeleteBrokerAccessFile()
{
    MakeDataRootCurrent();
    return PlatformDeleteFile(kBrokerAccessFile);
}
