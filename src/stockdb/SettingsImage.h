// The program's settings block, kept in memory for the whole run and written
// whole (scrambled) to vlmra.dat. Each field is owned by the code that uses
// it; parts whose structure belongs to another subsystem are kept here as
// raw bytes of their exact size.
#pragma once

#include "stockdb/SettingsImageLayout.h"

#include <cstdint>

// The live image; zero until the settings are loaded.
extern SettingsImage g_settings;
// Set when the settings had to be made fresh (no settings file yet).
extern bool g_firstStartDisplay;

// Every byte on disk is the image byte XOR this key.
constexpr uint8_t kSettingsXorKey = 0xd3;
void XorBuffer(void* buffer, int64_t length, uint8_t key);
// Writes a scrambled copy of a settings image as the whole file; a failure
// is shown in the error box and returned.
int32_t WriteScrambledFile(const char* path, const void* image, int64_t size);

// Fresh settings: pattern 1 current, the default patterns and pane
// heights, the group list and the detail list shown 100 pixels wide, guide
// lines, week separators and split adjustment on, the UI font size 12, no
// time-back position, the indicators marked stale, the value window closed
// with its position unset. Every other field is left as it is (zero).
void InitDefaultScreenSettings(SettingsImage* settings);
// Start-up: reads vlmra.dat with its migrations, or makes fresh defaults
// (with the view settings of DEFAULTDATA\vlmra.dat). A file that exists but
// cannot be read is reported and kept: the run goes on with defaults that
// are never written over it. A file with fields the program cannot use
// loads with those fields at the values of a first start; it is moved aside
// under a dated name and told once, and the next save writes the cleaned
// image (a file that cannot be moved is not written over in this run).
void LoadSettings();
// Writes vlmra.dat; a failure is shown in the error box and returned.
int32_t SaveSettings();
// Takes the view settings of another image file into the live image, a
// field the program cannot use at its factory default.
// Returns 0 or the read error (nothing changes then).
int32_t LoadSettingsImageFile(const char* path);
// Whether an image file would load as vlmra.dat does at start-up with
// every field as it stands (none taking its default); reads only.
bool SettingsImageFilePassesChecks(const char* path);
// vlmra.dat as it lies on disk into the rotating backups BACKUP\vlmra01..03
// before another image replaces its fields; 0 (also when there is no file
// yet) or the read or write error.
constexpr char kSettingsBackupStem[] = "vlmra";
int32_t KeepSettingsFileBackup();

inline bool IsTimeBackModeOn() { return g_settings.timeBackMode != 0; }
// The program font size that text and chart geometry use: fresh settings hold 0
// until the font-size dialog sets one.
constexpr int32_t kDefaultProgramFontSize = 12;
inline int32_t ProgramFontSize() { return g_settings.programFontSize > 0 ? g_settings.programFontSize : kDefaultProgramFontSize; }

// The saves without the error box that their ordinary saves show: for the
// exit, which tries every save and names each one that failed in one
// message of its own.
// WriteScrambledFile without the box: 0 or the write's Win32 error.
int32_t WriteScrambledFileQuietly(const char* path, const void* image, int64_t size);
// SaveSettings without the box: 0, the write's error, or the read error of
// a file kept from being written over.
int32_t SaveSettingsQuietly();
