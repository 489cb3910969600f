// Printing, the page setup and the chart picture, driven with real keys on
// a three-chart screen. The suite installs Wine's PostScript printer in the
// suite's own prefix (a small generic PPD, the port LPT1: mapped to a file
// in the output folder) and makes it the default. Then:
//   - the picture is drawn from copies: the live chart contexts are byte
//     for byte what they were;
//   - Ctrl+C puts the picture on the clipboard; read back, played into a
//     bitmap, it matches a screenshot of the charts;
//   - the page setup shows the chart as its sample (a screenshot), and the
//     margins typed and confirmed with OK are in prsettng.dat after exit;
//   - Ctrl+P with three copies typed into the dialog prints three pages,
//     each holding the whole screen: Ghostscript renders the job, and the
//     wide screen fills the printable width of the portrait page, centred
//     vertically.
#include "GuiSupport_win.h"
#include "app/ChartSlots.h"
#include "app/FrameState.h"
#include "app/MessageLoop_win.h"
#include "app/PrintChart_win.h"
#include "app/PatternCommands.h"
#include "chart/ChartLayout.h"
#include "chart/PrintSettings.h"
#include "observers/PrintLog_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "fixtures/PixelCanvas_win.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_out;
constexpr wchar_t kPrinterName[] = L"Velmora Test PS";
constexpr wchar_t kDriverName[] = L"Velmora Generic PS";

// --- The printer -------------------------------------------------------------------

// The smallest PPD that Wine's PostScript driver takes: A4 only.
constexpr char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"VELMORA.PPD\"\n"
    "*Manufacturer: \"Generic\"\n"
    "*Product: \"(Generic PostScript)\"\n"
    "*ModelName: \"Velmora Generic PS\"\n"
    "*ShortNickName: \"Velmora Generic PS\"\n"
    "*NickName: \"Velmora Generic PS\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: True\n"
    "*DefaultColorSpace: RGB\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*OpenUI *InputSlot/Paper Source: PickOne\n"
    "*OrderDependency: 20 AnySetup *InputSlot\n"
    "*DefaultInputSlot: Auto\n"
    "*InputSlot Auto/Automatic: \"\"\n"
    "*CloseUI: *InputSlot\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
    "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"0 0 595 842\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The Unix path of a Windows path in this prefix.
std::string UnixPathOf(const std::string& windowsPath)
{
    using Converter = char*(CDECL*)(LPCWSTR);
    const auto convert = reinterpret_cast<Converter>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unix = convert(Wide(windowsPath).c_str());
    if (!unix) return {};
    std::string path = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

bool WritePpd(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = fwrite(kPpd, 1, sizeof kPpd - 1, file) == sizeof kPpd - 1;
    return fclose(file) == 0 && written;
}

// Wine's driver reads the PPD from the version-3 folder of the printer
// drivers (inside the suite's own prefix), which the driver's install
// does not always fill.
bool PlacePpdForTheDriver()
{
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
        return false;
    const std::wstring version = std::wstring(folder) + L"\\3";
    CreateDirectoryW(folder, nullptr);
    CreateDirectoryW(version.c_str(), nullptr);
    return WritePpd(Utf8(version + L"\\velmora.ppd"));
}

bool InstallPrinter(const std::string& jobFile)
{
    const std::string ppd = s_out + "\\velmora.ppd";
    if (!WritePpd(ppd) || !PlacePpdForTheDriver()) return false;
    // The port goes to the job file: Wine's spooler writes LPT1: there.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Printing\\Spooler", 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring unix = Wide(UnixPathOf(jobFile));
    RegSetValueExW(key, L"LPT1:", 0, REG_SZ, reinterpret_cast<const BYTE*>(unix.c_str()),
                   static_cast<DWORD>((unix.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    std::wstring ppdPath = Wide(ppd);
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<wchar_t*>(kDriverName);
    driver.pEnvironment = nullptr;
    driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    driver.pDataFile = ppdPath.data();
    driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_ALL_FILES) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
        Note("AddPrinterDriverExW failed: %lu", GetLastError());
        return false;
    }
    PRINTER_INFO_2W printer = {};
    printer.pPrinterName = const_cast<wchar_t*>(kPrinterName);
    printer.pPortName = const_cast<wchar_t*>(L"LPT1:");
    printer.pDriverName = const_cast<wchar_t*>(kDriverName);
    printer.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    printer.pDatatype = const_cast<wchar_t*>(L"RAW");
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    if (!handle && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
        Note("AddPrinterW failed: %lu", GetLastError());
        return false;
    }
    if (handle) ClosePrinter(handle);
    const bool made = SetDefaultPrinterW(kPrinterName) != FALSE;
    Note("the printer lists %d papers", DeviceCapabilitiesW(kPrinterName, L"LPT1:", DC_PAPERS, nullptr, nullptr));
    return made;
}

// --- Input from a second thread ------------------------------------------------------

// The dialog a command opened: a #32770 window owned by the frame.
struct OwnedSearch {
    HWND owner;
    HWND found;
};
BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM context)
{
    OwnedSearch* search = reinterpret_cast<OwnedSearch*>(context);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (wcscmp(className, L"#32770") == 0 && GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForDialogOf(HWND frame)
{
    OwnedSearch search = {frame, nullptr};
    HandWaitUntil([&] {
        EnumWindows(FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

struct Hand {
    HWND frame;
    void (*keys)(HWND dialog);
    bool found = false;
    bool leftOpen = false;
    bool done = false;
};

void RunHand(Hand* hand)
{
    HWND dialog = WaitForDialogOf(hand->frame);
    hand->found = dialog != nullptr;
    if (dialog) {
        HandBringToFront(dialog);
        hand->keys(dialog);
        HandWaitGone(dialog);
        if (IsWindow(dialog)) {
            hand->leftOpen = true;
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
    hand->done = true;
}

// Runs the command with a hand on its dialog; false when no dialog came or
// the keys did not close it.
bool DriveDialog(HWND frame, void (*open)(), void (*keys)(HWND), const char* name)
{
    BringToFront(frame);
    Hand hand;
    hand.frame = frame;
    hand.keys = keys;
    std::thread thread(RunHand, &hand);
    open();
    RunProgramUntil([&] { return hand.done; }, 3 * kStepWaitMs);
    thread.join();
    RunProgramUntilIdle();
    char what[160];
    snprintf(what, sizeof what, "%s: the dialog opened", name);
    Check(hand.found, what);
    snprintf(what, sizeof what, "%s: the keys closed it", name);
    Check(!hand.leftOpen, what);
    Check(IsWindowEnabled(frame) != 0, "the main window is enabled again");
    return hand.found && !hand.leftOpen;
}

// --- The picture ---------------------------------------------------------------------

// The union of the charts' rectangles in client pixels.
RECT ChartsRect()
{
    RECT all = {};
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        const ChartRect& r = g_frame.slots[slot].chartRect;
        const RECT one = {r.left, r.top, r.right, r.bottom};
        UnionRect(&all, &all, &one);
    }
    return all;
}

void CheckLiveContextsStay()
{
    std::vector<std::vector<uint8_t>> before;
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(SlotView(slot));
        before.emplace_back(bytes, bytes + sizeof(ChartView));
    }
    HENHMETAFILE picture = RenderScreenToMetafile();
    Check(picture != nullptr, "the screen was drawn into a metafile");
    bool same = true;
    for (int slot = 0; slot < CurrentChartCount(); ++slot)
        same = same && memcmp(before[slot].data(), SlotView(slot), sizeof(ChartView)) == 0;
    Check(same, "the live chart contexts are byte-identical after the picture");
    if (picture) {
        Note("picture of %d charts: %u bytes", CurrentChartCount(), GetEnhMetaFileBits(picture, 0, nullptr));
        DeleteEnhMetaFile(picture);
    }
}

bool ClosePixels(uint32_t p, uint32_t q)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)) > 8) return false;
    return true;
}

// Share of the pixels inside the charts' panes (2 pixels in from their
// edges: the picture outlines them, the screen frames the selection) that
// the other canvas has at the same place or one pixel beside it: the
// dotted grid lines are pattern fills, whose dots a metafile may start one
// pixel later. The canvases lie over the charts' area at origin. The
// scroll bars and link buttons between the panes are windows of their own
// and not part of the picture.
double SameShareInPanes(const PixelCanvas& a, const PixelCanvas& b, POINT origin)
{
    GdiFlush();
    const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
    const int ox = static_cast<int>(origin.x), oy = static_cast<int>(origin.y);
    long same = 0, all = 0;
    for (int slot = 0; slot < CurrentChartCount(); ++slot)
        for (int pane = 0; pane < LayoutPaneCount(CurrentSlot(slot)); ++pane) {
            const ChartRect& r = SlotView(slot)->layout.panes[pane].paneRect;
            for (int y = std::max(r.top + 2 - oy, 1); y < std::min(r.bottom - 2 - oy, height - 1); ++y)
                for (int x = std::max(r.left + 2 - ox, 1); x < std::min(r.right - 2 - ox, width - 1); ++x) {
                    const uint32_t p = a.pixels[y * a.width + x];
                    bool found = false;
                    for (int dy = -1; dy <= 1 && !found; ++dy)
                        for (int dx = -1; dx <= 1 && !found; ++dx)
                            found = ClosePixels(p, b.pixels[(y + dy) * b.width + x + dx]);
                    same += found;
                    ++all;
                }
        }
    return all ? static_cast<double>(same) / all : 0.0;
}

// The charts' height for each unit of their width: a picture that fills
// the printable width is this share of that width high on the page. (Its
// left edge is not seen on paper: the scale's grey and the charts' frame
// print lighter than ink, and the labels start where their width says.)
double s_pictureAspect = 0.0;

void CheckClipboardPicture(HWND frame)
{
    BringToFront(frame);
    const DWORD clipboardBefore = GetClipboardSequenceNumber();
    SendChord(VK_CONTROL, 'C');
    RunProgramUntil([&] {
        return GetClipboardSequenceNumber() != clipboardBefore && IsClipboardFormatAvailable(CF_ENHMETAFILE);
    });
    RunProgramUntilIdle();
    HENHMETAFILE copy = nullptr;
    if (OpenClipboard(nullptr)) {
        if (HENHMETAFILE held = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE)))
            copy = CopyEnhMetaFile(held, nullptr);
        CloseClipboard();
    }
    Check(copy != nullptr, "Ctrl+C put an enhanced metafile on the clipboard");
    if (!copy) return;
    const RECT charts = ChartsRect();
    const int width = charts.right - charts.left, height = charts.bottom - charts.top;
    if (width > 0) s_pictureAspect = static_cast<double>(height) / width;
    // The picture's frame is the charts' area: played into a bitmap of that
    // size, it lies one to one over the charts.
    ENHMETAHEADER header = {};
    GetEnhMetaFileHeader(copy, sizeof header, &header);
    PixelCanvas played = {}, shot = {};
    if (CreatePixelCanvas(width, height, RGB(255, 255, 255), &played)) {
        const RECT whole = {0, 0, width, height};
        PlayEnhMetaFile(played.dc, copy, &whole);
        GdiFlush();
        WriteCanvasBmp(played, (s_out + "\\02-clipboard-picture.bmp").c_str());
    }
    POINT origin = {charts.left, charts.top};
    ClientToScreen(frame, &origin);
    const RECT screen = {origin.x, origin.y, origin.x + width, origin.y + height};
    if (CaptureScreenRect(screen, &shot)) WriteCanvasBmp(shot, (s_out + "\\03-charts-on-screen.bmp").c_str());
    const double share =
        played.pixels && shot.pixels ? SameShareInPanes(played, shot, {charts.left, charts.top}) : 0.0;
    Note("clipboard picture frame %ld,%ld-%ld,%ld (0.01 mm); charts %ld,%ld-%ld,%ld; same pixels in the panes %.1f%%",
         header.rclFrame.left, header.rclFrame.top, header.rclFrame.right, header.rclFrame.bottom, charts.left,
         charts.top, charts.right, charts.bottom, share * 100);
    Check(share > 0.98, "the clipboard picture matches the charts on screen");
    FreePixelCanvas(&played);
    FreePixelCanvas(&shot);
    DeleteEnhMetaFile(copy);
}

// Alt, F, U in one go: the menu's own loop takes them from the queue.
void OpenPageSetupByMenu()
{
    INPUT input[6] = {};
    const WORD keys[3] = {VK_MENU, 'F', 'U'};
    for (int i = 0; i < 6; ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i / 2];
        if (i % 2) input[i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendHandInput(6, input);
}
void PrintByKey() { SendChord(VK_CONTROL, 'P'); }

// --- Page setup -----------------------------------------------------------------------

void PageSetupKeys(HWND dialog)
{
    SaveScreenshot(s_out + "\\04-page-setup-sample.bmp");
    wchar_t left[32] = {};
    GetDlgItemTextW(dialog, 0x483, left, 32);
    Note("page setup's left margin at first: %s", Utf8(left).c_str());
    HandTypeInto(dialog, 0x483, L"20");   // the left margin, in millimetres
    HandKey(VK_TAB);                      // the dialog takes a margin when its field loses the focus
    HandTypeInto(dialog, 0x485, L"15");   // the right margin
    HandKey(VK_TAB);
    SaveScreenshot(s_out + "\\05-page-setup-margins.bmp");
    HandKey(VK_RETURN);
}

// --- Printing -------------------------------------------------------------------------

void PrintKeys(HWND dialog)
{
    HandTypeInto(dialog, 0x482, L"3");   // the copies field
    SaveScreenshot(s_out + "\\06-print-dialog.bmp");
    HandKey(VK_RETURN);
}

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

int CountOf(const std::string& text, const char* needle)
{
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// The spooler writes the job a moment after EndDoc.
std::string WaitForJob(const std::string& path)
{
    std::string text;
    RunProgramUntil([&] {
        text = ReadText(path);
        return text.find("%%EOF") != std::string::npos;
    });
    return text;
}

// Ghostscript (a Unix program, started through Wine) renders the first
// page at 50 dpi into a BMP.
bool RenderFirstPage(const std::string& job, const std::string& bmp)
{
    const std::string command = "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bmp16m -r50 -dFirstPage=1 "
                                "-dLastPage=1 -sOutputFile=" + UnixPathOf(bmp) + " " + UnixPathOf(job);
    std::wstring line = Wide(command);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        Note("Ghostscript could not be started: %lu", GetLastError());
        return false;
    }
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    HandWaitForFile(bmp);
    return !FileBytes(bmp).empty();
}

// The box of the page's non-white pixels in a 24-bit bottom-up BMP.
struct InkBox {
    int width = 0, height = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
};
InkBox InkOf(const std::vector<uint8_t>& bmp)
{
    InkBox box;
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return box;
    const auto u32 = [&bmp](size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24; };
    const uint32_t offset = u32(10);
    box.width = static_cast<int>(u32(18));
    box.height = static_cast<int>(u32(22));
    const size_t stride = (static_cast<size_t>(box.width) * 3 + 3) & ~static_cast<size_t>(3);
    box.left = box.width;
    box.top = box.height;
    for (int row = 0; row < box.height; ++row) {
        const size_t start = offset + stride * static_cast<size_t>(box.height - 1 - row);
        if (start + stride > bmp.size()) break;
        for (int x = 0; x < box.width; ++x) {
            const uint8_t* p = &bmp[start + 3 * static_cast<size_t>(x)];
            if (p[0] > 240 && p[1] > 240 && p[2] > 240) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, row);
            box.bottom = std::max(box.bottom, row);
        }
    }
    return box;
}

void CheckPrintedJob(const std::string& job)
{
    const std::string text = WaitForJob(job);
    Note("print job: %zu bytes, %d pages, title line: %s", text.size(), CountOf(text, "%%Page:"),
         text.substr(text.find("%%Title:") == std::string::npos ? 0 : text.find("%%Title:"), 60).c_str());
    Check(CountOf(text, "%%Page:") == 3, "three copies printed three pages");
    Check(g_printLog.pagesPrinted == 3 && g_printLog.jobsEnded == 1, "the job ended after three pages");
    const std::string page = s_out + "\\07-printed-page.bmp";
    if (!RenderFirstPage(job, page)) {
        Check(false, "Ghostscript rendered the printed page");
        return;
    }
    const InkBox ink = InkOf(FileBytes(page));
    // A4 at 50 dpi: 413 x 585. The default margins (left and right 20 and
    // 15 mm now) bound the width; the picture is centred between 25 mm
    // top and bottom.
    const double perMm = ink.width / 210.0;
    const int marginLeft = static_cast<int>(20 * perMm), marginRight = ink.width - static_cast<int>(15 * perMm);
    const int expectHeight = static_cast<int>(s_pictureAspect * (marginRight - marginLeft) + 0.5);
    const int above = ink.top, below = ink.height - 1 - ink.bottom;
    Note("printed page %dx%d, ink %d,%d-%d,%d; printable left %d right %d, a picture of that width %d high; above %d"
         " below %d",
         ink.width, ink.height, ink.left, ink.top, ink.right, ink.bottom, marginLeft, marginRight, expectHeight, above,
         below);
    // The bottom row (the scroll bars' grey) prints lighter than ink.
    Check(abs(ink.right - marginRight) <= 3 && ink.left >= marginLeft - 3 &&
              abs(ink.bottom - ink.top + 1 - expectHeight) <= 6,
          "the three-chart screen fills the printable width");
    Check(abs(above - below) <= 3 && above > 25 * perMm, "the picture is centred vertically");
}

}  // namespace

int RunPrint(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string data = argv[2];
    const std::string job = s_out + "\\print-job.ps";
    Check(InstallPrinter(job), "Wine's PostScript printer is installed and the default");
    HWND frame = StartProgramPlaced(data.c_str());
    if (!frame) return Finish();
    SetUpPatterns(g_stockTable->records[5].info.code);
    SwitchScreenPattern(2, 1);
    BringToFront(frame);
    Check(CurrentChartCount() == 3, "a screen of three charts");
    ShotAfterRedraw(s_out, "01-three-charts.bmp", frame);

    CheckLiveContextsStay();
    CheckClipboardPicture(frame);

    // Page setup through the menu: Alt+F, U.
    DriveDialog(frame, OpenPageSetupByMenu, PageSetupKeys, "page setup");
    Check(g_printSettings.margins.left == 2000 && g_printSettings.margins.right == 1500,
          "the margins confirmed with OK are the page setup's");
    Note("margins now %d %d %d %d, paper %d x %d", g_printSettings.margins.left, g_printSettings.margins.top,
         g_printSettings.margins.right, g_printSettings.margins.bottom, g_printSettings.paperWidth,
         g_printSettings.paperHeight);

    g_printLog = PrintLog{};
    DriveDialog(frame, PrintByKey, PrintKeys, "print");
    Note("document name: %s", Utf8(g_printLog.documentName).c_str());
    CheckPrintedJob(job);

    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    const std::vector<uint8_t> saved = FileBytes(data + "\\prsettng.dat");
    const auto i32 = [&saved](size_t at) {
        return saved.size() >= at + 4 ? static_cast<int32_t>(saved[at] | saved[at + 1] << 8 | saved[at + 2] << 16 |
                                                             saved[at + 3] << 24)
                                      : -1;
    };
    Note("prsettng.dat: %zu bytes, margins %d %d %d %d", saved.size(), i32(48), i32(52), i32(56), i32(60));
    Check(i32(0) == 84 && i32(48) == 2000 && i32(56) == 1500, "prsettng.dat holds the confirmed margins after exit");
    return Finish();
}
