// Painting a window through a bitmap of its client area, so that a repaint
// never shows half-drawn rows. When the bitmap cannot be made the drawing
// goes straight to the window's DC.
#pragma once

#include <windows.h>

struct PaintBuffer {
    HDC target = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    RECT client = {};
};

// The DC to draw the client area in.
HDC OpenPaintBuffer(HDC target, const RECT& client, PaintBuffer* buffer);
// Copies what was drawn (only the area when given) to the target and frees
// the bitmap.
void ClosePaintBuffer(PaintBuffer* buffer, const RECT* area = nullptr);
