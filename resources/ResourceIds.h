// Identifiers of the program's resources and controls, grouped by subsystem.
// The numbers are the program's own (menus, dialogs and files refer to
// them), so they never change. Used by the .rc files and the Windows code.
#pragma once

// ---------------------------------------------------------------------------
// Main window and commands: start-up, message loop, progress window.

// ---------------------------------------------------------------------------
// Chart view: palette, shared drawing objects.

// ---------------------------------------------------------------------------
// Stock database.
#define IDS_CHOOSE_STOCKINFO_FILE 183
