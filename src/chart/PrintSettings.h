// The page setup kept between runs in prsettng.dat of the data root: the
// paper size and margins of the page-setup record, and the chosen printer
// as its DEVNAMES and DEVMODE blocks (the ANSI forms, as the dialogs'
// ANSI calls hand them out). Also the geometry that printing and the
// clipboard picture share: the printable rectangle and the fitted picture.
//
// File, little-endian: u32 84, the 84-byte page-setup record of the 32-bit
// ANSI layout, then per block (DEVNAMES, DEVMODE) a u32 size, the bytes and
// zeros up to the next multiple of 4 counted from the file start.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kPageSetupRecordBytes = 84;
constexpr char kPrintSettingsFile[] = "prsettng.dat";
// The record's flags: margins given, hundredths of millimetres, paint hook.
constexpr uint32_t kPageSetupDefaultFlags = 0x4000a;
// DEVMODE: the fixed part is at most a few hundred bytes, the driver's own
// data at most 65535.
constexpr uint32_t kMaxDevNamesBytes = 4096;
constexpr uint32_t kMaxDevModeBytes = 1024 + 65535;
// DEVMODEA: dmSize at 36, dmDriverExtra at 38; the fixed part reaches at
// least up to dmFields (40..43).
constexpr uint32_t kDevModeMinimumBytes = 44;

struct PrintMargins {
    int32_t left, top, right, bottom;   // hundredths of millimetres
};

struct PrintSettings {
    uint32_t flags;
    int32_t paperWidth, paperHeight;    // 0, 0: not known yet
    PrintMargins minimumMargins;
    PrintMargins margins;
    uint32_t devNamesSize;              // 0: no printer chosen
    uint32_t devModeSize;
    uint8_t devNames[kMaxDevNamesBytes];
    uint8_t devMode[kMaxDevModeBytes];
};
extern PrintSettings g_printSettings;

enum class PrintSettingsOutcome {
    Loaded,
    Missing,            // no file, or it could not be read
    WrongRecordLength,  // first u32 not 84, or the file too short for it
    BadDevNames,        // size beyond the file or the room, or an offset outside
    BadDevMode,         // size beyond the file or the room, or dmSize + dmDriverExtra too large
    Truncated,          // the padding or the DEVMODE size is missing
};

// Margins of 30 mm left and right, 25 mm top and bottom, no printer.
void ResetPrintSettings(PrintSettings* settings);
// Checks the whole image before taking anything: on any fault *settings
// holds the defaults and the outcome says why.
PrintSettingsOutcome ParsePrintSettings(const uint8_t* image, size_t size, PrintSettings* settings);
// The file image of the settings into out (room for outRoom bytes); the
// image's length, or 0 when it does not fit.
size_t BuildPrintSettingsImage(const PrintSettings& settings, uint8_t* out, size_t outRoom);
// The largest image BuildPrintSettingsImage writes.
constexpr size_t kMaxPrintSettingsImageBytes = 4 + kPageSetupRecordBytes + 4 + kMaxDevNamesBytes + 3 + 4 +
                                               kMaxDevModeBytes + 3;

// Start-up: defaults, then prsettng.dat of the data root (quietly).
PrintSettingsOutcome LoadPrintSettingsFile();

// Where a picture of w x h lands in a target: scaled by one factor so that
// the larger side fills it, centred. An empty picture fills the whole
// target; an empty or inverted target gives an empty rectangle at its
// top-left corner. The result never inverts.
struct PrintRect {
    int32_t left, top, right, bottom;
};
PrintRect FitPictureInto(int32_t pictureWidth, int32_t pictureHeight, const PrintRect& target);
// The page's printable rectangle in device pixels from the margins (paper
// size and margins in the same unit). Without a paper size, or with margins
// that leave nothing of the page, the whole page.
PrintRect PrintableRect(int32_t pageWidthPixels, int32_t pageHeightPixels, const PrintSettings& settings);

// Start-up: the defaults, then the file (prsettng.dat); a bad file keeps
// the defaults.
void LoadPrintSettings();
// At exit: writes the file through a temporary one; 0 or the write's error.
int32_t SavePrintSettings();
