/*
 * Hands out a memory DC to draw in and copies the result to the target on closing; each open needs
 * its close, which also frees the DC when no bitmap could be made.
 */
#include "platform/PaintBuffer_win.h"

#include <algorithm>

HDC OpenPaintBuffer(HDC target, const RECT& client, PaintBuffer* buffer)
{
    *buffer = PaintBuffer{};
    buffer->target = target;
    buffer->client = client;
    buffer->memory = CreateCompatibleDC(target);
    // The bitmap is made from target, because a new memory DC is monochrome and would give a
    // monochrome bitmap.
    if (buffer->memory)
        buffer->bitmap = CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    if (!buffer->bitmap) return target;
    buffer->oldBitmap = SelectObject(buffer->memory, buffer->bitmap);
    return buffer->memory;
}

void ClosePaintBuffer(PaintBuffer* buffer, const RECT* area)
{
    if (buffer->bitmap) {
        if (!area) area = &buffer->client;
        BitBlt(buffer->target, area->left, area->top, area->right - area->left, area->bottom - area->top, buffer->memory,
               area->left, area->top, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a DC.
        SelectObject(buffer->memory, buffer->oldBitmap);
        DeleteObject(buffer->bitmap);
    }
    if (buffer->memory) DeleteDC(buffer->memory);
    *buffer = PaintBuffer{};
}
