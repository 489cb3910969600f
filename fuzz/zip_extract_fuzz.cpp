// Fuzz target: unpacking a whole archive into a folder. Arbitrary bytes are
// unpacked into a fresh folder under the data folder. Checked: nothing new
// appears in the data folder beside the destination (no member escapes it),
// and the destination is emptied again for the next input.
#include "FuzzSupport.h"

#include "online/ZipExtract.h"

#include <filesystem>
#include <set>

namespace {

std::set<std::string> Entries(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    WriteFuzzFile("archive.zip", data, size);
    const fs::path folder = EnsureFuzzDataFolder();
    std::error_code error;
    fs::remove_all(folder / "OUT", error);
    fs::create_directory(folder / "OUT", error);
    const std::set<std::string> before = Entries(folder);
    ExtractZipToFolder("archive.zip", "OUT\\", true, kUpdateUnpackLimits);
    FUZZ_CHECK(Entries(folder) == before);
    fs::remove_all(folder / "OUT", error);
    ReturnToFuzzStartFolder();
    return 0;
}
