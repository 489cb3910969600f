// The signal files of the linked trading robot (VM2ROBOT\vm2robot1.dat for
// the own scenarios, vm2robot2.dat for those of the plug-in signal file),
// written from the update-complete dialog. Each is a CRLF text in code
// page 932 whose every byte is XORed with its position (mod 256) and 0xa7.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"

#include <cstdint>

constexpr char kRobotLinkFolder[] = "VM2ROBOT";
constexpr char kRobotLinkOwnFile[] = "VM2ROBOT\\vm2robot1.dat";
constexpr char kRobotLinkPluginFile[] = "VM2ROBOT\\vm2robot2.dat";
constexpr uint8_t kRobotLinkKey = 0xa7;
// Room for sixteen scenario blocks, each listing every stock once (a stock
// has one mark per scenario), at most 17 bytes an item, plus the lines.
constexpr int64_t kRobotLinkTextBytes = 16 * (2048 + int64_t{kMaxStocks} * 17) + 256;

// Scenario-mark codes of a stock's last bar that the export reads.
constexpr uint8_t kRobotMarkEntry = 0x9e;
constexpr uint8_t kRobotMarkHeld = 0x9d;

// One file's scrambled bytes as they are written; length counts the bytes
// written so far and so is the position of the next one.
struct RobotLinkText {
    uint8_t* bytes;          // kRobotLinkTextBytes
    int64_t length;
    bool overflow;           // a text did not fit: the file must not be written
};

// Scrambles in place bytes that stand at file position start onward; the
// same call unscrambles.
void ScrambleRobotLinkBytes(uint8_t* bytes, int64_t length, int64_t start);
// Appends a zero-terminated text through the scrambling (an empty or null
// text appends nothing).
void WriteScrambledText(RobotLinkText* file, const char* text);
// The letters of a main market ("tp" for 1 .. "j" for 12; none for others).
const char* RobotMarketLetters(int market);
void WriteRobotMarketLetters(RobotLinkText* file, int market);

// Which list a scenario mark puts a stock in today.
enum RobotListKind : int { kRobotListNone = 0, kRobotListEntry, kRobotListExit, kRobotListLossCut };
// own: the user's scenario table and groups; else the plug-in signal file.
RobotListKind RobotListOfMark(uint8_t code, int scenarioSlot, bool own);

// The whole text of one file from the live tables (own or plug-in set),
// dated by date; false when it did not fit.
bool BuildRobotLinkText(bool own, PackedDate date, RobotLinkText* out);

// True when one of the sixteen own scenarios carries the robot-link mark.
bool AnyScenarioLinksRobot();
// One file: 1 written (through a temporary file that replaces the old one),
// 0 refused or failed, with the reason shown to the user.
int WriteRobotLinkFile(int own);
// Both files, the plug-in one only when the own one was written; true when
// both were written.
bool ExportRobotLinkFiles();
