#include "online/Version_win.h"

#include <windows.h>

#include <vector>

namespace {
constexpr uint32_t kVersionWithoutInformation = 0;
constexpr uint32_t kVersionWithoutRootValue = 0x01000000;
}

uint32_t GetOwnFileVersion()
{
    wchar_t path[MAX_PATH * 2];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) return kVersionWithoutInformation;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return kVersionWithoutInformation;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) return kVersionWithoutInformation;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
        infoSize < sizeof(VS_FIXEDFILEINFO))
        return kVersionWithoutRootValue;
    uint32_t major = HIWORD(info->dwFileVersionMS), minor = LOWORD(info->dwFileVersionMS);
    uint32_t build = HIWORD(info->dwFileVersionLS);
    return (major & 0xff) << 24 | (minor & 0xff) << 16 | (build & 0xff) << 8;
}
