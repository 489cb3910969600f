/*
 * Joins the file dialogs to the pattern file's reading and writing and reports what fails. Both
 * commands end quietly when no file is chosen. Loading changes g_settings after the read and the
 * check have both succeeded, and then brings menus and charts into line.
 */
#include "app/ScreenPatternFile_win.h"

#include "app/FrameWindows_win.h"
#include "app/PatternCommands.h"
#include "app/ScreenPatternFile.h"
#include "platform/Ui.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"


namespace {

// Text and pattern pairs, each ended by a zero; the literal's own closing zero ends the list.
constexpr char kPatternFileFilter[] = "(*.dat)\0*.dat\0";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void ShowNotPatternFile()
{
    char text[256];
    LoadProgramString(Instance(), IDS_NOT_PATTERN_FILE, text, sizeof text);
    ShowMessageText(g_frameWindows.frame, text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

}  // namespace

void SaveScreenPatternFile()
{
    char path[kMaxPathBytes] = {};
    if (!ChooseSaveFile(Instance(), g_frameWindows.frame, IDS_SAVE_PATTERN_TITLE, path, kPatternFileFilter)) return;
    const int32_t error = WriteScreenPatternFile(path, g_settings);
    if (error) ShowErrorCodeBox(g_frameWindows.frame, error);
}

void LoadScreenPatternFile()
{
    char path[kMaxPathBytes] = {};
    if (!ChooseOpenFile(Instance(), g_frameWindows.frame, IDS_LOAD_PATTERN_TITLE, path, kPatternFileFilter)) return;
    // Static, which keeps some 5 KB off the stack. It is used only after an Ok status, so what an
    // earlier load left in it does not matter.
    static ScreenPatternFileImage image;
    const PatternFileRead read = ReadScreenPatternFile(path, &image);
    // Tested before the status, because a failed read also carries NotPatternFile.
    if (read.error) {
        ShowErrorCodeBox(g_frameWindows.frame, read.error);
        return;
    }
    const PatternFileCheck& check = read.check;
    if (check.status == PatternFileStatus::NotPatternFile) {
        ShowNotPatternFile();
        return;
    }
    if (check.status == PatternFileStatus::BadContent) {
        char text[512];
        FormatPatternFileProblem(check, text, sizeof text);
        ShowMessageText(g_frameWindows.frame, text, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return;
    }
    // The settings must hold the new patterns before the menu names and the charts are renewed
    // from them.
    ApplyScreenPatternFile(image, &g_settings);
    UpdatePatternMenuNames();
    SwitchScreenPattern(0, 1);
    UpdateMenus();
}
