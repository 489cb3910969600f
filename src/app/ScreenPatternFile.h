// The screen-pattern file: the twelve screen patterns and the relative pane
// heights, saved and loaded as one file the user chooses. Parsing, checking
// and building the bytes are here; the file dialogs and messages are the
// frame's (ScreenPatternFile_win.h).
#pragma once

#include "stockdb/ScreenPattern.h"
#include "stockdb/SettingsImage.h"

#include <cstddef>
#include <cstdint>

struct SettingsImage;

constexpr uint32_t kScreenPatternFileMagic = 0x03160003;
constexpr int kOldPaneHeightSlots = 12;     // the older file holds only the first twelve
constexpr int64_t kScreenPatternFileBytes = 8 + kScreenPatterns * 432 + kPaneKindHeightSlots * 2;     // 5232
constexpr int64_t kOldScreenPatternFileBytes = 8 + kScreenPatterns * 432 + kOldPaneHeightSlots * 2;  // 5216
static_assert(kScreenPatternFileBytes == 5232 && kOldScreenPatternFileBytes == 5216);

// What a file holds once it passed every check.
struct ScreenPatternFileImage {
    ScreenPattern patterns[kScreenPatterns];
    int16_t paneHeights[kPaneKindHeightSlots];
    int paneHeightCount;                    // 20, or 12 from the older file
};

enum class PatternFileStatus {
    Ok,
    NotPatternFile,   // wrong size, wrong magic or a second word other than 0
    BadContent,       // the right form, but a value no chart can show
};

struct PatternFileCheck {
    PatternFileStatus status;
    PatternFault fault;
    int pattern;      // 0-based pattern of the fault (or the pane kind of a bad height)
    int chart;        // 0-based chart of the fault
};

// Checks the bytes and, only when every check passed, fills out. Every
// chart slot is checked, also those beyond the chart count: adding a chart
// shows them.
PatternFileCheck ParseScreenPatternFile(const uint8_t* bytes, int64_t size, ScreenPatternFileImage* out);
// Reads a file chosen by the user and parses it; error is the read's Win32
// error (0 when the file was read; a file too large is no pattern file).
struct PatternFileRead {
    int32_t error;
    PatternFileCheck check;
};
PatternFileRead ReadScreenPatternFile(const char* path, ScreenPatternFileImage* out);
// The current form, kScreenPatternFileBytes bytes.
void BuildScreenPatternFile(const ScreenPattern (&patterns)[kScreenPatterns],
                            const int16_t (&paneHeights)[kPaneKindHeightSlots], uint8_t* out);
// Writes the settings' patterns and pane heights as the whole file: 0 or
// the write's Win32 error (the file is then as it was).
int32_t WriteScreenPatternFile(const char* path, const SettingsImage& settings);
// Copies the twelve patterns and the file's pane heights (the others keep
// their values) into the settings; the current pattern index is not in the
// file and is left to the caller.
void ApplyScreenPatternFile(const ScreenPatternFileImage& image, SettingsImage* settings);
// The message for a file with bad content, code page 932, naming the
// pattern and chart (1-based) and what is wrong.
void FormatPatternFileProblem(const PatternFileCheck& check, char* out, size_t size);
