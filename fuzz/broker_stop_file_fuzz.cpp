// Fuzz target: tb_stop.dat, as a text and through the start-up load. A
// restored stop lies after now and lasts at most 1,800 s from now.
#include "FuzzSupport.h"

#include "online/BrokerFiles.h"
#include "online/BrokerStop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int64_t now = PlatformTime64();
    int64_t until = 0;
    if (ReadBrokerStopText(reinterpret_cast<const char*>(data), size, now, &until))
        FUZZ_CHECK(until > now && until <= now + kMaintenanceStopSeconds);
    EnsureFuzzDataFolder();
    WriteFuzzFile(kBrokerStopFile, data, size);
    ResetBrokerStopState();
    const int64_t before = PlatformTime64();
    LoadBrokerStopTime();
    const int64_t stop = GetStopUntilTime();
    FUZZ_CHECK(stop == 0 || (stop > before && stop <= PlatformTime64() + kMaintenanceStopSeconds));
    ResetBrokerStopState();
    ReturnToFuzzStartFolder();
    return 0;
}
