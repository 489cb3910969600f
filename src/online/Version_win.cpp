/*
 * Reads the fixed version from the running program file's own resource and gives it out packed
 * into one number or as four separate ones. Both public functions rely on ReadOwnFixedVersion and
 * differ in how they report that there is none.
 */
#include "online/Version_win.h"

#include <windows.h>

#include <vector>

namespace {

constexpr uint32_t kVersionWithoutInformation = 0;
constexpr uint32_t kVersionWithoutRootValue = 0x01000000;

// The fixed part of the program file's version resource; false with
// *missing set to the packed value GetOwnFileVersion gives without it.
bool ReadOwnFixedVersion(VS_FIXEDFILEINFO* out, uint32_t* missing)
{
    *missing = kVersionWithoutInformation;
    wchar_t path[MAX_PATH * 2];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    // A length equal to the buffer size means the path was cut, and a cut path would name another
    // file.
    if (length == 0 || length >= MAX_PATH * 2) return false;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return false;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) return false;
    // Will point into block, so the structure is copied out before block is freed on return.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
        infoSize < sizeof(VS_FIXEDFILEINFO)) {
        *missing = kVersionWithoutRootValue;
        return false;
    }
    *out = *info;
    return true;
}

}  // namespace

uint32_t GetOwnFileVersion()
{
    VS_FIXEDFILEINFO info = {};
    uint32_t missing = 0;
    if (!ReadOwnFixedVersion(&info, &missing)) return missing;
    uint32_t major = HIWORD(info.dwFileVersionMS), minor = LOWORD(info.dwFileVersionMS);
    uint32_t build = HIWORD(info.dwFileVersionLS);
    return (major & 0xff) << 24 | (minor & 0xff) << 16 | (build & 0xff) << 8;
}

// On false the numbers are left as the caller had them.
bool GetOwnFileVersionNumbers(uint32_t (&numbers)[4])
{
    VS_FIXEDFILEINFO info = {};
    uint32_t missing = 0;
    if (!ReadOwnFixedVersion(&info, &missing)) return false;
    numbers[0] = HIWORD(info.dwFileVersionMS);
    numbers[1] = LOWORD(info.dwFileVersionMS);
    numbers[2] = HIWORD(info.dwFileVersionLS);
    numbers[3] = LOWORD(info.dwFileVersionLS);
    return true;
}
