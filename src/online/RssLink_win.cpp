// The spreadsheet link's mailslots on Windows: the program's own inbound
// mailslot, the workbook's outbound one opened for each message, the
// debugger output of bad messages and the workbook opened in its program.
#include "online/RssLink.h"

#include "platform/Cp932_win.h"

#include <windows.h>
#include <shellapi.h>

namespace {

HANDLE s_inbound = INVALID_HANDLE_VALUE;

bool CreateInbound(void*)
{
    if (s_inbound != INVALID_HANDLE_VALUE) return true;
    s_inbound = CreateMailslotW(WideFromCp932(kRssInboundMailslot).c_str(), kRssMaxMessageBytes, 0, nullptr);
    return s_inbound != INVALID_HANDLE_VALUE;
}

void CloseInbound(void*)
{
    if (s_inbound != INVALID_HANDLE_VALUE) CloseHandle(s_inbound);
    s_inbound = INVALID_HANDLE_VALUE;
}

bool PeekInbound(uint32_t* nextSize, uint32_t* messages, uint32_t* error, void*)
{
    DWORD size = 0, count = 0;
    if (!GetMailslotInfo(s_inbound, nullptr, &size, &count, nullptr)) {
        *error = GetLastError();
        return false;
    }
    *nextSize = size;
    // Wine counts an empty message as none while its size (0) says it is
    // there: a size at all means a message waits, or it would block the
    // queue for good.
    *messages = size == MAILSLOT_NO_MESSAGE ? 0 : (count > 0 ? count : 1);
    return true;
}

bool ReadInbound(char* buffer, uint32_t size, uint32_t* done, uint32_t* error, void*)
{
    DWORD read = 0;
    if (!ReadFile(s_inbound, buffer, size, &read, nullptr)) {
        *error = GetLastError();
        return false;
    }
    *done = read;
    return true;
}

bool WriteOutbound(const char* data, uint32_t length, void*)
{
    HANDLE slot = CreateFileW(WideFromCp932(kRssOutboundMailslot).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (slot == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = length == 0 || (WriteFile(slot, data, length, &written, nullptr) && written == length);
    CloseHandle(slot);
    return ok;
}

bool OpenWorkbook(const char* path, const char* folder, void*)
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", WideFromCp932(path).c_str(), L"repair001",
                                           WideFromCp932(folder).c_str(), SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void DebugText(const char* text, void*) { OutputDebugStringW(WideFromCp932(text).c_str()); }

}  // namespace

RssTransport SystemRssTransport()
{
    return RssTransport{CreateInbound, CloseInbound, PeekInbound, ReadInbound, WriteOutbound, OpenWorkbook, DebugText,
                        nullptr};
}
