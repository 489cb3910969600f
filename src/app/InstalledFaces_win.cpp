#include "app/InstalledFaces_win.h"

#include "platform/Cp932_win.h"

#include <windows.h>

namespace {

int CALLBACK NoteFaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;   // one is enough
}

}  // namespace

bool IsInstalledFontFace(const char* face)
{
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    if (!face || !face[0] || !Cp932ToWide(face, wanted.lfFaceName, LF_FACESIZE)) return false;
    HDC screen = GetDC(nullptr);
    if (!screen) return true;   // nothing to ask: the face is not refused for that
    bool found = false;
    EnumFontFamiliesExW(screen, &wanted, NoteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}
