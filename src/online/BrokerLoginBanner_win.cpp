#include "online/BrokerLogin.h"

#include "online/BrokerLoginTexts.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"

#include <windows.h>

namespace {

constexpr int kBannerWidth = 600;
constexpr int kBannerHeight = 60;
constexpr int kBannerFontHeight = 24;

HWND s_banner = nullptr;
HFONT s_bannerFont = nullptr;

}  // namespace

// A static text over the main window while the stored session is probed:
// the probe blocks the user-interface thread, so it is painted at once.
void ShowBrokerLoginBanner()
{
    HWND main = static_cast<HWND>(GetMainWindowRef());
    if (!main || s_banner) return;
    RECT client;
    GetClientRect(main, &client);
    const int x = (client.right - kBannerWidth) / 2, y = (client.bottom - kBannerHeight) / 2;
    s_banner = CreateWindowExW(0, L"STATIC", WideFromCp932(kTextLoginBanner).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER | SS_CENTERIMAGE, x, y, kBannerWidth,
                               kBannerHeight, main, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!s_banner) return;
    s_bannerFont = CreateFontW(kBannerFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                               L"MS Gothic");
    if (s_bannerFont) SendMessageW(s_banner, WM_SETFONT, reinterpret_cast<WPARAM>(s_bannerFont), TRUE);
    UpdateWindow(s_banner);
    // The painted text reaches the screen only when the thread looks at
    // its queue (so under Wine); the request that follows blocks it.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

void HideBrokerLoginBanner()
{
    if (s_banner) DestroyWindow(s_banner);
    if (s_bannerFont) DeleteObject(s_bannerFont);
    s_banner = nullptr;
    s_bannerFont = nullptr;
    HWND main = static_cast<HWND>(GetMainWindowRef());
    if (!main) return;
    EnableWindow(main, TRUE);
    SetForegroundWindow(main);
}
