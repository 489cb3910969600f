// The installed-face check that start-up hands to the settings: a face that
// the machine lists is installed (in any case of its letters), a made-up one
// and an empty name are not, and the private settings of a new start keep a
// font of an installed face and drop one of a face the machine lacks.
#include "app/InstalledFaces_win.h"
#include "app/LayerHooks.h"
#include "platform/Cp932_win.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockDbHooks.h"

#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces)
{
    reinterpret_cast<std::vector<std::wstring>*>(faces)->push_back(font->lfFaceName);
    return 1;
}

// A horizontal face the machine lists, with code page 932 for its name.
std::string SomeInstalledFace()
{
    std::vector<std::wstring> faces;
    LOGFONTW all = {};
    all.lfCharSet = DEFAULT_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &all, NoteFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    for (const std::wstring& face : faces)
        if (!face.empty() && face[0] != L'@' && face.size() < 31) return Cp932FromWide(face.c_str());
    return "";
}

// A LOGFONT record of the face at 16 pixels, as the font dialog gives it.
void StoreFont(uint8_t (&record)[kLogFontBytes], const std::string& face)
{
    LOGFONTA font = {};
    font.lfHeight = -16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    snprintf(font.lfFaceName, LF_FACESIZE, "%s", face.c_str());
    memcpy(record, &font, sizeof font);
}

class InstalledFacesTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        InstallLayerHooks();
        face_ = SomeInstalledFace();
        ASSERT_FALSE(face_.empty()) << "the machine lists a font";
    }
    void TearDown() override
    {
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        DataFolderTest::TearDown();
    }
    std::string face_;
};

TEST_F(InstalledFacesTest, ListedFacesAreInstalledAndMadeUpOnesAreNot)
{
    EXPECT_TRUE(IsInstalledFontFace(face_.c_str())) << face_;
    std::string upper = face_;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    EXPECT_TRUE(IsInstalledFontFace(upper.c_str())) << upper;
    EXPECT_FALSE(IsInstalledFontFace("Velmora No Such Face 9q"));
    EXPECT_FALSE(IsInstalledFontFace("\x8A\xA0\x8A\xA0"));   // a name in Japanese no machine has
    EXPECT_FALSE(IsInstalledFontFace(""));
    EXPECT_TRUE(HookedInstalledFace(face_.c_str())) << "start-up hands the check down";
    EXPECT_FALSE(HookedInstalledFace("Velmora No Such Face 9q"));
}

TEST_F(InstalledFacesTest, ANewStartKeepsAnInstalledFaceAndDropsAMissingOne)
{
    struct FaceCase {
        std::string face;
        bool kept;
    };
    const FaceCase cases[] = {{face_, true}, {"Velmora No Such Face 9q", false}};
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.face);
        PrivateSettingsImage image = {};
        StoreFont(image.programFont, c.face);
        g_privateSettings = image;
        ASSERT_EQ(SavePrivateSettings(), 0);
        memset(&g_privateSettings, 0x5A, sizeof g_privateSettings);
        LoadPrivateSettings();
        uint8_t none[kLogFontBytes] = {};
        EXPECT_EQ(memcmp(g_privateSettings.programFont, c.kept ? image.programFont : none, kLogFontBytes), 0);
    }
}

}  // namespace
