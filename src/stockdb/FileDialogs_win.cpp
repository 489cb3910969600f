/*
 * Wraps the Windows open and save dialogs and the string table for callers that work with code
 * page 932 text. Titles, filters and the start folder are widened on the way in, and the chosen
 * path is narrowed on the way out. The public choosers differ in where the title comes from and in
 * the save options, and all meet in RunFileDialog, which returns 1 with a path or 0 with an empty
 * one.
 */
#include "stockdb/FileDialogs_win.h"

#include "platform/Cp932_win.h"
#include "stockdb/Limits.h"
#include "stockdb/WholeFile.h"

#include "../../resources/ResourceIds.h"

#include <commdlg.h>

#include <string>

namespace {

constexpr int kTitleChars = 256;
constexpr int kFileTitleChars = 64;

// The filter pairs end with two zeros; "*.*" when none is given.
std::wstring WideFilter(const char* filter)
{
    // The explicit length 8 keeps the embedded zeros, where a plain pointer would stop at the
    // first. The string's own terminator adds the second closing zero.
    if (!filter || !filter[0]) return std::wstring(L"*.*\0*.*\0", 8);
    // Stops at the first of two zeros in a row, and the + 2 takes both along. For "A", 0, "B", 0,
    // 0 length becomes 3 and five bytes are converted. A filter without the double zero would be
    // read past its end.
    int length = 0;
    while (filter[length] || filter[length + 1]) ++length;
    return WideFromCp932Bytes(filter, length + 2);
}

}  // namespace

// Every dialog starts in the data folder, not in whatever folder an earlier
// dialog visited.
std::wstring DialogStartFolder() { return WideFromCp932(GetDataRoot()); }

namespace {

// pathOut must have room for kMaxPathBytes, as no size is passed.
int RunFileDialog(HWND owner, const wchar_t* title, char* pathOut, const char* filter, bool save,
                  const wchar_t* extension = L"plt")
{
    pathOut[0] = 0;
    // The dialog structure holds only pointers, so this string and folder must live until the
    // dialog has returned.
    std::wstring wideFilter = WideFilter(filter);
    // Must start empty: the dialog takes the buffer's initial content as the proposed file name.
    wchar_t path[kMaxPathBytes] = L"";
    wchar_t fileTitle[kFileTitleChars] = L"";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = wideFilter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = kMaxPathBytes;
    dialog.lpstrFileTitle = fileTitle;
    dialog.nMaxFileTitle = kFileTitleChars - 1;
    // A null title makes Windows show its own, which also covers a string id that could not be
    // loaded.
    dialog.lpstrTitle = title && title[0] ? title : nullptr;
    const std::wstring folder = DialogStartFolder();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    BOOL chosen;
    if (save) {
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        // Added by the dialog only when the user types a name without an extension.
        dialog.lpstrDefExt = extension;
        chosen = GetSaveFileNameW(&dialog);
    } else {
        dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        chosen = GetOpenFileNameW(&dialog);
    }
    // A path that code page 932 cannot hold in 260 bytes is refused rather
    // than cut.
    if (!chosen || !WideToCp932(path, pathOut, kMaxPathBytes)) {
        // Clears whatever the conversion may have left, so a caller that looks only at the path
        // also sees that nothing was chosen.
        pathOut[0] = 0;
        return 0;
    }
    return 1;
}

std::wstring StringFromTable(HINSTANCE instance, int id)
{
    // At most 255 characters come through, even for a caller with a larger buffer.
    wchar_t text[kTitleChars] = L"";
    LoadStringW(instance, static_cast<UINT>(id), text, kTitleChars);
    return text;
}

}  // namespace

void LoadProgramString(HINSTANCE instance, int id, char* out, int size)
{
    std::wstring text = StringFromTable(instance, id);
    // A string that does not convert into the buffer gives an empty one; the size test keeps a
    // buffer of no bytes untouched.
    if (!WideToCp932(text.c_str(), out, size) && size > 0) out[0] = 0;
}

int ChooseOpenFile(HINSTANCE instance, WindowRef owner, int titleStringId, char* pathOut, const char* filter)
{
    std::wstring title = StringFromTable(instance, titleStringId);
    return RunFileDialog(static_cast<HWND>(owner), title.c_str(), pathOut, filter, false);
}

// The instance goes unused because the title arrives as text instead of a string id.
int ChooseOpenFileTitled(HINSTANCE, WindowRef owner, const char* title, char* pathOut, const char* filter)
{
    std::wstring wideTitle = WideFromCp932(title);
    return RunFileDialog(static_cast<HWND>(owner), wideTitle.c_str(), pathOut, filter, false);
}

int ChooseSaveFile(HINSTANCE instance, WindowRef owner, int titleStringId, char* pathOut, const char* filter)
{
    std::wstring title = StringFromTable(instance, titleStringId);
    return RunFileDialog(static_cast<HWND>(owner), title.c_str(), pathOut, filter, true);
}

int ChooseSaveFileWithExtension(HINSTANCE instance, WindowRef owner, int titleStringId, char* pathOut,
                                const char* filter, const wchar_t* extension)
{
    std::wstring title = StringFromTable(instance, titleStringId);
    return RunFileDialog(static_cast<HWND>(owner), title.c_str(), pathOut, filter, true, extension);
}

char* ChooseAndLoadFile(HINSTANCE instance, WindowRef owner, int titleStringId, int64_t* sizeOut, const char* filter)
{
    char path[kMaxPathBytes];
    // On a cancelled dialog sizeOut is not set, so the null result has to be tested first.
    if (!ChooseOpenFile(instance, owner, titleStringId, path, filter)) return nullptr;
    return LoadWholeFile(path, sizeOut, false);
}

int ShowResourceMessageBox(WindowRef owner, int captionStringId, int textStringId, UINT flags)
{
    char caption[256], text[1024];
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Caption id 0 selects the program's title.
    LoadProgramString(instance, captionStringId ? captionStringId : IDS_PROGRAM_TITLE, caption, sizeof caption);
    LoadProgramString(instance, textStringId, text, sizeof text);
    return ShowMessageText(owner, text, caption, flags);
}
