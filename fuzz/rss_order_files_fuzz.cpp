// Fuzz target: the order files of an automatic order read back by
// ReadRssOrderFiles. The input is split at its first byte 0xFF: the part
// before becomes RssOrderIDList\1.csv, the part after RssOrderList\777.csv
// (any lines, any line ends, any sixth tokens). The text returned must
// hold the ID file's bytes first and stay within both files' sizes plus
// its separator; deleting removes both files and nothing else.
#include "FuzzSupport.h"

#include "online/RssOrders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = EnsureFuzzDataFolder();
    std::filesystem::create_directories(folder + "/RssOrderIDList");
    std::filesystem::create_directories(folder + "/RssOrderList");
    const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0xFF, size));
    const size_t idSize = split ? static_cast<size_t>(split - data) : size;
    const size_t listSize = split ? size - idSize - 1 : 0;
    WriteFuzzFile("RssOrderIDList/1.csv", data, idSize);
    WriteFuzzFile("RssOrderList/777.csv", split ? split + 1 : data, listSize);
    WriteFuzzFile("keep.csv", "keep", 4);

    char* text = ReadRssOrderFiles(1, (size & 1) != 0);
    FUZZ_CHECK(text != nullptr);
    const size_t length = strlen(text);
    FUZZ_CHECK(length <= idSize + listSize + 2);
    if (idSize > 0 && memchr(data, 0, idSize) == nullptr) FUZZ_CHECK(memcmp(text, data, idSize) == 0);
    free(text);
    FUZZ_CHECK(std::filesystem::exists(folder + "/keep.csv"));
    if (size & 1) FUZZ_CHECK(!std::filesystem::exists(folder + "/RssOrderIDList/1.csv"));
    ReturnToFuzzStartFolder();
    return 0;
}
