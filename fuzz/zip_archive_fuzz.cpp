// Fuzz target: the downloaded archives. Arbitrary bytes are read as a zip
// archive from a file and once more from memory (through cdtmp.zip).
// Checked: a member comes back only with a size within the limit, its name
// terminated within the path buffer and the block's slack zero; both ways
// give the same member; the parking file never stays behind.
#include "FuzzSupport.h"

#include "stockdb/ZipArchive.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kSlackBytes = 100;   // zero bytes behind every member's content

void CheckMember(const char* block, const char* name, int64_t size)
{
    FUZZ_CHECK(size >= 0 && size <= kMaxZipEntryBytes);
    FUZZ_CHECK(memchr(name, 0, kMaxPathBytes) != nullptr);
    for (int k = 0; k < kSlackBytes; ++k) FUZZ_CHECK(block[size + k] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile("archive.zip", data, size);
    char name[kMaxPathBytes];
    memset(name, 'x', sizeof name);
    int64_t fileSize = -1;
    char* fromFile = ReadFirstZipEntry("archive.zip", name, &fileSize, kMaxPriceListBytes);
    if (fromFile) CheckMember(fromFile, name, fileSize);

    int64_t memorySize = -1;
    char* fromMemory = ReadZipFromMemory(data, static_cast<int64_t>(size), &memorySize, kMaxPriceListBytes);
    FUZZ_CHECK(!PlatformFileExists(kMemoryZipFile));
    FUZZ_CHECK((fromFile == nullptr) == (fromMemory == nullptr));
    if (fromFile && fromMemory) {
        FUZZ_CHECK(fileSize == memorySize);
        FUZZ_CHECK(!memcmp(fromFile, fromMemory, static_cast<size_t>(fileSize)));
    }
    FreeZipEntry(fromFile);
    FreeZipEntry(fromMemory);
    ReturnToFuzzStartFolder();
    return 0;
}
