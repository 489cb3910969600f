// The hover over the main window's charts: the cursor bar under the
// pointer (in the dragged pane during a drag) and the pointer's shape by
// what lies under it.
#pragma once

// Hover and pointer shape at a client point.
void OnFrameMouseMove(int x, int y);
// Re-runs the hover at the pointer's position (kept in the pane in the
// pane-bound modes); nothing before the first paint or while hidden.
void RefreshCrosshair();
