/*
 * Moves the split list and the stock master between their data files and editable texts, one
 * function per menu command. An export proposes a name in the save dialog and hands the chosen
 * path to the writer in TextExports; an import loads the chosen text whole, passes its bytes to
 * the parser there and frees the block. A cancelled dialog ends the command silently, a failed
 * export or refused import beeps. Names are wide inside the dialog and code page 932 outside it.
 */
#include "stockdb/TextExportCommands_win.h"

#include "platform/Cp932_win.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/Limits.h"
#include "stockdb/TextExports.h"
#include "stockdb/WholeFile.h"

#include <commdlg.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kSaveTitle[] = "where do you want to save file to?";
constexpr char kTextFilter[] = "*.txt\0*.txt\0";
constexpr int kStringOpenFileTitle = 1120;

std::wstring FilterWide(const char* filter)
{
    // The length of 8 keeps both zeros inside the literal, where a plain construction would stop
    // at the first; c_str() supplies the last one.
    if (!filter) return std::wstring(L"*.*\0*.*\0", 8);
    std::wstring wide;
    for (const char* part = filter; *part; part += strlen(part) + 1) {
        wide += WideFromCp932(part);
        wide.push_back(L'\0');
    }
    wide.push_back(L'\0');
    return wide;
}

// The chosen text file, whole; null when cancelled or unreadable.
char* ChooseTextToImport(int64_t* size)
{
    return ChooseAndLoadFile(GetModuleHandleW(nullptr), GetMainWindowRef(), kStringOpenFileTitle, size, kTextFilter);
}

}  // namespace

uint32_t ChooseTextSaveFile(HINSTANCE instance, WindowRef owner, const char* title, char* pathOut,
                            char* fileTitleOut, const char* filter)
{
    wchar_t path[kMaxPathBytes] = {}, fileTitle[kMaxPathBytes] = {};
    Cp932ToWide(pathOut, path, kMaxPathBytes);
    const std::wstring wideTitle = WideFromCp932(title), wideFilter = FilterWide(filter);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = static_cast<HWND>(owner);
    dialog.hInstance = instance;
    dialog.lpstrFilter = wideFilter.c_str();
    dialog.lpstrFile = path;
    dialog.nMaxFile = kMaxPathBytes;
    dialog.lpstrFileTitle = fileTitle;
    dialog.nMaxFileTitle = kMaxPathBytes;
    dialog.lpstrTitle = wideTitle.c_str();
    dialog.lpstrDefExt = L"txt";
    const std::wstring folder = DialogStartFolder();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // OFN_NOCHANGEDIR leaves the current folder where it was, since data files are opened by names
    // relative to it.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) {
        CommDlgExtendedError();
        return 0;
    }
    // A chosen name that fails the conversion counts as a cancel, so the caller writes nothing.
    if (!WideToCp932(path, pathOut, kMaxPathBytes)) return 0;
    if (fileTitleOut) WideToCp932(fileTitle, fileTitleOut, kMaxPathBytes);
    return 1;
}

void ExportSplitListText()
{
    char path[kMaxPathBytes] = "ken.txt", title[kMaxPathBytes];
    if (!ChooseTextSaveFile(GetModuleHandleW(nullptr), GetMainWindowRef(), kSaveTitle, path, title, kTextFilter))
        return;
    if (ExportSplitListTextTo(path) != 0) BeepRefusal();
}

void ImportSplitListText()
{
    int64_t size = 0;
    char* text = ChooseTextToImport(&size);
    if (!text) return;
    if (ImportSplitListTextBytes(text, size) != TextImport::Done) BeepRefusal();
    FreeWholeFile(text);
}

void ExportStockMasterText()
{
    char path[kMaxPathBytes] = "stockinf.txt", title[kMaxPathBytes];
    if (!ChooseTextSaveFile(GetModuleHandleW(nullptr), GetMainWindowRef(), kSaveTitle, path, title, kTextFilter))
        return;
    // The export makes the data root current before it writes; the full path from the dialog is
    // not affected by that.
    if (ExportStockMasterTextTo(path) != 0) BeepRefusal();
}

void ImportStockMasterText()
{
    int64_t size = 0;
    char* text = ChooseTextToImport(&size);
    if (!text) return;
    if (ImportStockMasterTextBytes(text, size) != TextImport::Done) BeepRefusal();
    FreeWholeFile(text);
}
