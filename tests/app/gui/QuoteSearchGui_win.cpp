// The search of the saved quote-information pages with real input: Ctrl+F
// in a sheet of every stock, Yes to clearing it, the words typed into
// "ENTER KEYWORD" with a full-width blank, the count told and the found
// rows selected; then the words offered again, an emptied text refused,
// and a search whose words match nothing leaves the sheet's rows as they
// were. Screenshots show the
// dialog, the report over the sheet and the sheet with its two rows.
#include "GuiSupport_win.h"

#include "app/SheetImage.h"
#include "app/StockSheetWindow_win.h"
#include "online/QuoteInfoSearch.h"
#include "stockdb/StockTable.h"
#include "app/MessageLoop_win.h"

#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_out;

void Shot(const char* name) { SaveScreenshot(s_out + "\\" + name + ".bmp"); }

constexpr wchar_t kKeywordTitle[] = L"ENTER KEYWORD";
// "トヨタ" and "自動車" in code page 932, as the pages hold them.
constexpr char kToyota[] = "\x83\x67\x83\x88\x83\x5e";
constexpr char kCar[] = "\x8e\xa9\x93\xae\x8e\xd4";

void WritePage(const std::string& data, const std::string& name, const std::string& bytes)
{
    std::ofstream out(data + "\\ZAZUVEZI\\" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Pages of three stocks of the table: the first and the third hold both
// words, the second one only; a page without a code in its name too.
void WritePages(const std::string& data, const PackedStockCode (&codes)[3])
{
    CreateDirectoryA((data + "\\ZAZUVEZI").c_str(), nullptr);
    WritePage(data, CodeText(codes[0]) + ".html", std::string("<html>") + kToyota + " " + kCar + "</html>");
    WritePage(data, CodeText(codes[1]) + ".html", std::string("<html>") + kToyota + "</html>");
    WritePage(data, CodeText(codes[2]) + ".htm", std::string("<p>") + kCar + "</p><p>" + kToyota);
    WritePage(data, "notes.txt", std::string(kToyota) + kCar);
}

// A box of the program's title whose text holds the words, answered by key.
bool AnswerBox(const wchar_t* words, WORD key, const char* shot)
{
    HWND box = nullptr;
    const bool seen = HandWaitUntil([&] {
        box = FindWindowW(L"#32770", L"Velmora22");
        return box && TextOfMessageBox(box).find(words) != std::wstring::npos;
    });
    if (!seen) return false;
    HandBringToFront(box);
    if (shot) Shot(shot);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(key, BN_CLICKED), 0);
    return HandWaitGone(box);
}

// The hand runs in its own thread while the program's thread runs the
// search and its modal loops; at most 60 s.
void WhileProgramRuns(const std::function<void()>& hand)
{
    bool done = false;
    std::thread thread([&] {
        hand();
        done = true;
    });
    RunProgramUntil([&] { return done; }, 4 * kStepWaitMs);
    thread.join();
    RunProgramUntilIdle();
}

std::wstring EditText(HWND dialog)
{
    wchar_t text[300] = L"";
    GetDlgItemTextW(dialog, IDC_SEARCH_KEYWORD, text, 300);
    return text;
}

}  // namespace

int RunQuoteSearch(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string data = argv[2];
    HWND frame = StartProgramPlaced(data.c_str());
    if (!frame) return Finish();
    const PackedStockCode codes[3] = {g_stockTable->records[10].info.code, g_stockTable->records[11].info.code,
                                      g_stockTable->records[12].info.code};
    WritePages(data, codes);

    // A sheet of every stock, opened with Ctrl+N.
    BringToFront(frame);
    PressChord(VK_CONTROL, 'N');
    HWND windows[8];
    RunProgramUntil([&] { return ListSheetWindows(windows, 8) > 0; });
    HWND sheet = ListSheetWindows(windows, 8) > 0 ? windows[0] : nullptr;
    Check(sheet != nullptr && GetSheetRowCount(sheet) > 2, "Ctrl+N opens a sheet of every stock");
    if (!sheet) return Finish();
    SetWindowPos(sheet, HWND_TOP, 60, 80, 900, 500, SWP_SHOWWINDOW);
    BringToFront(sheet);

    // Ctrl+F: Yes clears the sheet, the words are typed, two stocks found.
    bool asked = false, dialogSeen = false, told = false;
    WhileProgramRuns([&] {
        SendChord(VK_CONTROL, 'F');
        asked = AnswerBox(L"全銘柄を消去してから検索しますか？", IDYES, "01-clear-question");
        HWND dialog = HandWaitForDialog(kKeywordTitle, kStepWaitMs / 100, true);
        dialogSeen = dialog != nullptr;
        if (!dialog) return;
        HandBringToFront(dialog);
        HandTypeInto(dialog, IDC_SEARCH_KEYWORD, L"\u3000\u30c8\u30e8\u30bf  \u81ea\u52d5\u8eca ");
        Shot("02-keyword-dialog");
        HandKey(VK_RETURN);
        told = AnswerBox(L"2件の銘柄が見つかりました", IDOK, "03-found-two");
    });
    Check(asked, "the sheet asks whether to clear its rows first");
    Check(dialogSeen, "the dialog \"ENTER KEYWORD\" opens");
    Check(told, "\"2件の銘柄が見つかりました\" is told");
    const StockSheet& rows = *SheetOf(sheet);
    Note("rows after the search: %d", rows.rowCount);
    const bool twoRows = rows.rowCount == 2;
    Check(twoRows, "the cleared sheet holds the two stocks found");
    if (twoRows) {
        std::vector<PackedStockCode> found(rows.codes, rows.codes + 2);
        std::sort(found.begin(), found.end());
        Check(found[0] == codes[0] && found[1] == codes[2], "they are the two whose pages hold both words");
        Check(rows.selected[0] && rows.selected[1], "both new rows are selected");
    }
    ShotAfterRedraw(s_out, "04-sheet-with-found-rows.bmp", sheet);

    // Again: the words are offered; No keeps the rows; words of no page.
    std::wstring offered;
    bool noMatchTold = false, emptyRefused = false;
    WhileProgramRuns([&] {
        HandBringToFront(sheet);
        SendChord(VK_CONTROL, 'F');
        AnswerBox(L"全銘柄を消去してから検索しますか？", IDNO, nullptr);
        HWND dialog = HandWaitForDialog(kKeywordTitle, kStepWaitMs / 100, true);
        if (!dialog) return;
        HandBringToFront(dialog);
        offered = EditText(dialog);
        // An emptied text is refused with the dialog left open.
        HandFocus(dialog, IDC_SEARCH_KEYWORD);
        HandKey(VK_DELETE);
        HandWaitUntil([&] { return EditText(dialog).empty(); });
        HandKey(VK_RETURN);
        emptyRefused = IsWindow(dialog) && IsWindowVisible(dialog);
        HandTypeInto(dialog, IDC_SEARCH_KEYWORD, L"nowhere");
        HandKey(VK_RETURN);
        noMatchTold = AnswerBox(L"マッチする銘柄は見つかりませんでした。", IDOK, "05-no-match");
    });
    Check(offered == L"\u3000\u30c8\u30e8\u30bf  \u81ea\u52d5\u8eca ", "the dialog offers the words of the last search");
    Check(emptyRefused, "OK with an empty text leaves the dialog open");
    Check(noMatchTold, "a search without a match says so");
    Check(SheetOf(sheet)->rowCount == 2, "and leaves the sheet's rows as they were");

    SheetOf(sheet)->modified = 0;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunMessageLoop();
    RunExitSequence();
    return Finish();
}
