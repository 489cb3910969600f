// The broker settings with real input: the dialog "TSリアルタイム株価の設定"
// (15 typed into the interval draws the estimate for 10 with the clamp
// note, OK then refuses it and gives the focus back, the up arrow on an
// empty limit gives 3500, a valid OK stores the four values in
// vlmra_p2.dat at 0x234..0x243) and the credential buttons of the
// data-source dialog with the account check on OK: the broker's, then the
// classic service's own account against its stand-in (refused, then
// accepted and saved). The user's special
// folders are redirected into the data folder, and no answer opens a
// folder in the shell.
#include "GuiSupport_win.h"
#include "app/DataSourceDialog.h"
#include "observers/PlatformTestHooks.h"
#include "online/BrokerCredentialsTexts.h"
#include "online/OnlineUpdateTexts.h"
#include "online/RealtimeSettings.h"
#include "online/RealtimeSettingsTexts.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>

namespace {

// Both paths are set by RunCredentials before it starts a hand's thread, and that thread only
// reads them, so they need no lock.
std::string s_out;
std::string s_user;

void Shot(const char* name) { SaveScreenshot(s_out + "\\" + name + ".bmp"); }

std::wstring TextOf(HWND dialog, int id) { return ControlText(dialog, id); }

std::wstring Wide(const char* cp932) { return WideFromCp932(cp932); }

// What a hand saw on the screen. The hand fills it in its own thread, and RunCredentials reads it
// only after RunWithHand has joined that thread. A hand that gives up early leaves the defaults,
// so the checks on the missing steps fail.
struct Seen {
    bool found = false;
    bool done = false;
    std::wstring estimate15, expected15, refusal, limitAfterUp, statusText, importText, accountText, classicRefused;
    bool focusBack = false, refusalBox = false, closedByOk = false, openAfterRefusal = false, classicClosedByOk = false;
};

// Runs the opener in the program's thread while the hand works in its own.
void RunWithHand(void (*open)(), void (*hand)(Seen*), Seen* seen)
{
    // Set once the hand returns, by whatever path, so a hand that leaves early still ends the
    // message loop below.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        hand(seen);
        done = true;
    });
    // The thread has to be running before this call: an opener may stay inside its dialog until
    // the hand closes it, and with no hand at work it would never come back.
    open();
    RunProgramBesideHand([&] { return done.load(); });
    thread.join();
}

constexpr wchar_t kRealtimeTitle[] = L"TSリアルタイム株価の設定";
constexpr wchar_t kDataSourceTitle[] = L"データ取得先の設定...";

void RealtimeHand(Seen* seen)
{
    HWND dialog = HandWaitForShownDialog(kRealtimeTitle);
    seen->found = dialog != nullptr;
    if (!dialog || !HandDialogReady(dialog)) return;
    Shot("realtime-opened");
    char expected[512];
    // The reference text comes from the formatter, with 15 as the typed interval and 10000 as the
    // limit. The group {8, 10000, 1, 0} repeats the settings that RunCredentials puts in place
    // before the dialog opens; change one and the other must follow, or the texts differ.
    FormatRealtimeEstimate({true, 15}, {true, 10000}, {8, 10000, 1, 0}, g_stockTable ? g_stockTable->count : -1, expected,
                           sizeof expected);
    seen->expected15 = Wide(expected);
    HandTypeInto(dialog, IDC_POLL_INTERVAL, L"15");
    // The wait's result is not looked at. The text is read again below, so after a timeout the
    // note shows what the dialog really displayed.
    HandWaitUntil([&] { return TextOf(dialog, IDC_REALTIME_ESTIMATE) == seen->expected15; });
    seen->estimate15 = TextOf(dialog, IDC_REALTIME_ESTIMATE);
    Shot("realtime-15-clamped");
    HandKey(VK_RETURN, 0);
    if (HWND box = HandWaitForShownDialog(Wide(kTextInputErrorCaption).c_str())) {
        seen->refusalBox = true;
        HandDialogReady(box);
        seen->refusal = TextOfMessageBox(box);
        Shot("realtime-input-error");
        HandKey(VK_RETURN, 0);
        HandExpect([&] { return !IsWindow(box); }, "Enter closes the refusal");
    }
    // The focus returns only when the program's thread has dealt with the closed box, hence a wait
    // before the reading that is recorded.
    HandWaitUntil([&] { return FocusOf(dialog) == GetDlgItem(dialog, IDC_POLL_INTERVAL); });
    seen->focusBack = FocusOf(dialog) == GetDlgItem(dialog, IDC_POLL_INTERVAL);
    HandTypeInto(dialog, IDC_POLL_INTERVAL, L"4");
    HandFocus(dialog, IDC_DAILY_LIMIT);
    // The limit must be empty before the arrow is clicked. The case under test is the value the
    // spin gives when it has no number to start from, not a step up from 10000.
    HandKey(VK_DELETE, 0);
    HandExpect([&] { return TextOf(dialog, IDC_DAILY_LIMIT).empty(); }, "Delete empties the selected limit");
    // The up arrow of the spin: the middle of its upper half.
    RECT spin;
    GetWindowRect(GetDlgItem(dialog, IDC_DAILY_LIMIT_SPIN), &spin);
    // The offset counts from the middle of the control, with negative values going up. For a spin
    // 24 pixels high it is -6, which is 6 pixels below the top edge and so the middle of the upper
    // half (0 to 12).
    HandClickReady(dialog, IDC_DAILY_LIMIT_SPIN, POINT{0, -(spin.bottom - spin.top) / 4});
    HandWaitUntil([&] { return !TextOf(dialog, IDC_DAILY_LIMIT).empty(); });
    seen->limitAfterUp = TextOf(dialog, IDC_DAILY_LIMIT);
    HandToggleButton(dialog, IDC_SLOW_DOWN_OFF);
    HandExpect([&] { return IsDlgButtonChecked(dialog, IDC_SLOW_DOWN_OFF) == BST_CHECKED; }, "the space bar checks slow-down off");
    // The batch buttons are addressed by their distance from the first one, so their ids must stay
    // consecutive. The third stands for 60 stocks, the number checked later in the settings and in
    // the file.
    HandToggleButton(dialog, IDC_BATCH_FIRST + 2);
    HandExpect([&] { return IsDlgButtonChecked(dialog, IDC_BATCH_FIRST + 2) == BST_CHECKED; }, "the space bar checks 60 stocks");
    Shot("realtime-ready");
    HandPressButton(dialog, IDOK);
    seen->closedByOk = HandWaitGone(dialog);
    // A dialog that refused the OK is cancelled, so that it does not stand in the way of the
    // data-source part. The message is posted because this is the hand's thread, which should not
    // wait on the program's.
    if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void OpenRealtimeByCommand()
{
    // Posted, so the call returns at once and the command is handled in the loop that RunWithHand
    // enters next, with the hand already waiting for the dialog.
    PostMessageW(FindFrameWindow(), WM_COMMAND, MAKEWPARAM(ID_FILE_REALTIME_SETTINGS, 0), 0);
}

// Reads four bytes in the machine's order: 04 00 00 00 gives 4. It does not check the range, so
// callers test the size of the image first, in the same condition. The copy avoids any demand on
// alignment.
int32_t Word(const std::vector<uint8_t>& image, size_t offset)
{
    int32_t value = 0;
    memcpy(&value, image.data() + offset, 4);
    return value;
}

void PlaceFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps the "\r\n" of the contents as given; text mode would write an extra "\r".
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // next button is pressed.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Answers the box of that caption with the button; its text, or "" when none came.
std::wstring AnswerBox(const char* caption, int button, const char* shot)
{
    HWND box = HandWaitForShownDialog(Wide(caption).c_str());
    if (!box) {
        Note("hand: no box \"%s\" came", Utf8(Wide(caption)).c_str());
        Shot((std::string(shot) + "-missing").c_str());
        return L"";
    }
    HandSettled(box);
    Shot(shot);
    return HandAnswerBox(box, button);
}

void DataSourceHand(Seen* seen)
{
    HWND dialog = HandWaitForShownDialog(kDataSourceTitle);
    seen->found = dialog != nullptr;
    if (!dialog || !HandDialogReady(dialog)) return;
    Shot("datasource-opened");
    // Pressed before the raw files are placed, so this status describes folders without them. The
    // account check further down shows the status again, and that time must name e_api_authid.txt.
    HandPressButton(dialog, IDC_BROKER_STATUS);
    seen->statusText = AnswerBox(kTextStatusCaption, IDNO, "credentials-status-none");
    // A pair of raw files whose key is no key: the import names the problem.
    PlaceFile(s_user + "\\Desktop\\e_api_authid.txt", "GUI-AUTH-ID\r\n");
    PlaceFile(s_user + "\\Desktop\\e_api_private_key.der", "this is not a key");
    HandPressButton(dialog, IDC_BROKER_IMPORT);
    seen->importText = AnswerBox(kTextAuthCaption, IDOK, "credentials-import-refused");
    // The broker chosen with its account: OK runs the account check, which
    // finds no credentials and shows the status; the dialog stays.
    HandToggleButton(dialog, IDC_SOURCE_FIRST + 2);
    HandExpect([&] { return IsDlgButtonChecked(dialog, IDC_SOURCE_FIRST + 2) == BST_CHECKED; }, "the broker is chosen");
    HandTypeInto(dialog, IDC_BROKER_ID, L"user");
    HandTypeInto(dialog, IDC_BROKER_PASSWORD, L"pass");
    HandPressButton(dialog, IDOK);
    seen->accountText = AnswerBox(kTextStatusCaption, IDNO, "credentials-account-check");
    // A wrongly accepted OK would close the dialog a little later, so things are left to settle
    // before the window is tested. Unlike in the realtime dialog, closedByOk has to stay false
    // here.
    HandSettled(dialog);
    seen->closedByOk = !IsWindow(dialog);
    Shot("datasource-still-open");
    // The classic service chosen with its own account: a refused password is
    // told and keeps the dialog, the right one lets OK close it.
    HandToggleButton(dialog, IDC_SOURCE_FIRST);
    HandExpect([&] { return IsDlgButtonChecked(dialog, IDC_SOURCE_FIRST) == BST_CHECKED; }, "the classic service is chosen");
    HandTypeInto(dialog, IDC_CLASSIC_USER, L"typed@mail.example");
    HandTypeInto(dialog, IDC_CLASSIC_PASSWORD, L"wrong");
    Shot("datasource-classic-typed");
    HandPressButton(dialog, IDOK);
    seen->classicRefused = AnswerBox(kTextClassicCheckCaption, IDOK, "datasource-classic-refused");
    HandSettled(dialog);
    seen->openAfterRefusal = IsWindow(dialog) != 0;
    HandTypeInto(dialog, IDC_CLASSIC_PASSWORD, L"right");
    HandPressButton(dialog, IDOK);
    seen->classicClosedByOk = HandWaitGone(dialog);
    Note("hand: the classic account's OK %s the dialog", seen->classicClosedByOk ? "closed" : "did not close");
    // The opener is still inside the dialog at this point. Without the cancel it would not return,
    // and the run would hang instead of reporting a failed check.
    if (IsWindow(dialog)) {
        Shot("datasource-left-open");
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        HandWaitGone(dialog);
    }
    // Nor may a box be left waiting.
    for (const char* caption : {kTextStatusCaption, kTextAuthCaption, kTextImportCaption})
        if (HWND box = FindWindowW(L"#32770", Wide(caption).c_str())) {
            Note("hand: a box was left open: %s", Utf8(TextOfMessageBox(box)).c_str());
            Shot("left-open");
            // The status box is answered with No and the import's box with OK, so both answers are
            // posted to whichever box was left.
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
}

void OpenDataSource() { RunDataSourceDialog(); }

// An empty text, as AnswerBox returns when no box came, contains none of the phrases looked for,
// so a missing box fails its check.
bool Contains(const std::wstring& text, const char* cp932) { return text.find(Wide(cp932)) != std::wstring::npos; }

}  // namespace

// Takes the data folder as argument 2 and the output folder as argument 3. Returns 2 when an
// argument is missing or the result cannot be opened, otherwise what Finish gives. The data folder
// is changed by the run: both dialogs save into its vlmra_p2.dat.
int RunCredentials(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string data = argv[2];
    const std::string standIns = StandInFolder();
    Check(!standIns.empty(), "the suite runs beside the stand-in servers (VELMORA_STANDIN_FOLDER)");
    HWND frame = standIns.empty() ? nullptr : StartProgramHere(data.c_str());
    if (!frame) return Finish();
    // The user's folders inside the data folder, so that nothing is written
    // outside the test's folders.
    s_user = data + "\\user";
    // The hooks keep bare pointers to the text of these strings, so the strings are static and
    // must not be changed once their pointer is handed over. The order of the names is the order
    // of the hook's slots; slot 0, "\\Local", is used again below to look for tsauth.dat.
    static std::string folders[4];
    const char* names[4] = {"\\Local", "\\Desktop", "\\Documents", "\\Profile"};
    for (int k = 0; k < 4; ++k) {
        folders[k] = s_user + names[k];
        std::filesystem::create_directories(folders[k]);
        g_platformTestHooks.specialFolders[k] = folders[k].c_str();
    }
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    // Each of the four values differs from the one the hand will enter (8 to 4, 10000 to 3500, 1
    // to 2, 0 to 60), so an OK that stored nothing cannot pass.
    g_privateSettings.pollIntervalSeconds = 8;
    g_privateSettings.dailyApiLimit = 10000;
    g_privateSettings.slowDown = 1;
    g_privateSettings.batchSize = 0;
    RunProgramUntilIdle();

    Seen realtime;
    RunWithHand(OpenRealtimeByCommand, RealtimeHand, &realtime);
    Check(realtime.found, "command 33190 opens the dialog");
    Note("estimate after typing 15: %s", Utf8(realtime.estimate15).c_str());
    // If the dialog never came, both texts are empty and equal. The check on found above and the
    // one on the clamp note below catch that case.
    Check(realtime.estimate15 == realtime.expected15, "15 typed: the estimate is drawn for 10");
    Check(Contains(realtime.estimate15, kTextEstimateClamped), "15 typed: the clamp note is shown");
    Check(realtime.refusalBox && Contains(realtime.refusal, kTextIntervalRefused), "OK refuses 15 with \"入力エラー\"");
    Check(realtime.focusBack, "the focus goes back to the interval edit");
    Note("limit after the up arrow on an empty edit: %s", Utf8(realtime.limitAfterUp).c_str());
    Check(realtime.limitAfterUp == L"3500", "the up arrow on an empty limit gives 3500");
    Check(realtime.closedByOk, "a valid OK closes the dialog");
    Check(g_privateSettings.pollIntervalSeconds == 4 && g_privateSettings.dailyApiLimit == 3500 &&
              g_privateSettings.slowDown == 2 && g_privateSettings.batchSize == 60,
          "OK stores interval 4, limit 3500, slow-down off, 60 stocks");
    // Read while the program still runs, so the values must have been written by the OK and not by
    // the exit.
    std::vector<uint8_t> stored = FileBytes(data + "\\vlmra_p2.dat");
    const bool whole = stored.size() == sizeof(PrivateSettingsImage);
    // The file is stored with every byte XORed with 0xD3, and the same step undoes it. An interval
    // of 4 lies there as D7 D3 D3 D3 and becomes 04 00 00 00. Offsets and size stay the same.
    for (uint8_t& byte : stored) byte ^= 0xD3;
    Check(whole && Word(stored, 0x234) == 4 && Word(stored, 0x238) == 3500 && Word(stored, 0x23C) == 2 &&
              Word(stored, 0x240) == 60,
          "vlmra_p2.dat read back holds 4, 3500, 2, 60 at 0x234..0x243");

    // The classic service's test page accepts one account.
    WriteStandInReplies(standIns, {{"pellido", "/data/2025/20250805.php", "ok", "typed@mail.example:right"}});
    Seen source;
    RunWithHand(OpenDataSource, DataSourceHand, &source);
    Note("the data-source dialog returned");
    Check(source.found, "the data-source dialog opens");
    Note("status: %s", Utf8(source.statusText).c_str());
    Check(Contains(source.statusText, "\x8F\xF3\x91\xD4: \x96\xA2\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD"), "status says not imported");
    Note("import: %s", Utf8(source.importText).c_str());
    // Compared as a whole, while the status texts are only searched for a phrase, because the
    // status has to hold more than one thing.
    Check(source.importText == Wide(kTextKeyUnknown), "the import names a key that is no key");
    Check(!std::filesystem::exists(folders[0] + "\\Velmora22\\tsauth.dat"), "nothing was stored");
    Note("account check: %s", Utf8(source.accountText).c_str());
    Check(Contains(source.accountText, "\x8F\xF3\x91\xD4: \x96\xA2\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD") &&
              Contains(source.accountText, "e_api_authid.txt"),
          "OK with the broker shows the not-imported status with the raw files found");
    Check(!source.closedByOk, "the failed account check keeps the dialog open");
    Note("classic account refused: %s", Utf8(source.classicRefused).c_str());
    Check(source.classicRefused == Wide(kTextClassicRefused) && source.openAfterRefusal,
          "OK with a refused classic account says so and keeps the dialog open");
    std::vector<uint8_t> saved = FileBytes(data + "\\vlmra_p2.dat");
    for (uint8_t& byte : saved) byte ^= 0xD3;
    const bool savedWhole = saved.size() == sizeof(PrivateSettingsImage);
    // The order of the conditions matters: the size is tested before anything is read at an
    // offset. The address at 0x300 is read up to its first zero byte, so what follows in the field
    // plays no part.
    Check(source.classicClosedByOk && savedWhole && Word(saved, 0x1E8) == 0 &&
              std::string(reinterpret_cast<const char*>(saved.data()) + 0x300) == "typed@mail.example",
          "the accepted account closes it, and vlmra_p2.dat holds the classic source with its mail address");

    for (auto& folder : g_platformTestHooks.specialFolders) folder = nullptr;
    // Sent, so the close is handled before the call returns; the loop after it takes care of
    // whatever the close has posted.
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}
