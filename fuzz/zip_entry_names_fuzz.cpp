// Fuzz target: ExtractZipToFolder on archives built from entry names
// (and on raw archives), on a temporary folder. The first input
// byte chooses: bit 0 set, the rest is taken as an archive as it is; else
// the rest is a list of entry names (one per line) that an archive is
// built with, each holding a few bytes; bit 1 sets the create-folder-
// entries flag. The destination is "dest/inner/" beside the archive.
// Checked: nothing is ever created outside "dest/inner" (the data folder
// holds only the archive, "dest" and what it started with; "dest" holds
// only "inner").
#include "FuzzSupport.h"

#include "online/ZipExtract.h"

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> NamesOf(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    std::string current;
    for (size_t at = 0; at < size && names.size() < 8; ++at) {
        if (data[at] == '\n') {
            names.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[at]);
        }
    }
    if (!current.empty() && names.size() < 8) names.push_back(current);
    return names;
}

bool BuildArchive(const std::string& path, const std::vector<std::string>& names)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    for (const std::string& name : names) {
        zip_fileinfo info = {};
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) == ZIP_OK) {
            zipWriteInFileInZip(zip, "abc", 3);
            zipCloseFileInZip(zip);
        }
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

// Everything below the data folder outside "dest", other than what it
// started with and the archive.
bool OnlyKnownEntriesOutsideDest(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "dest" && name != "package.zip" && name != "DAY" && name != "BASEDATA") {
            fprintf(stderr, "created outside the destination: %s\n", name.c_str());
            return false;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/dest"))
        if (entry.path().filename() != "inner") return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string folder = EnsureFuzzDataFolder();
    std::error_code ignored;
    std::filesystem::remove_all(folder + "/dest", ignored);
    std::filesystem::create_directories(folder + "/dest/inner", ignored);
    const std::string archive = folder + "/package.zip";
    if (data[0] & 1) {
        WriteFuzzFile("package.zip", data + 1, size - 1);
    } else {
        std::filesystem::remove(archive, ignored);
        if (!BuildArchive(archive, NamesOf(data + 1, size - 1))) {
            ReturnToFuzzStartFolder();
            return 0;
        }
    }
    ExtractZipToFolder(archive.c_str(), (folder + "/dest/inner/").c_str(), (data[0] & 2) != 0, kPackageUnpackLimits);
    FUZZ_CHECK(OnlyKnownEntriesOutsideDest(folder));
    ReturnToFuzzStartFolder();
    return 0;
}
