/*
 * Allocates and frees the two shared download buffers as a pair, so a failed allocation leaves
 * neither held.
 */
#include "online/OnlineLinks.h"

#include <cstdlib>

DownloadBuffer g_downloadBuffer;

bool AllocateDownloadBuffers()
{
    if (!g_downloadBuffer.raw) g_downloadBuffer.raw = static_cast<uint8_t*>(calloc(1, kDownloadBufferBytes));
    if (!g_downloadBuffer.converted)
        g_downloadBuffer.converted = static_cast<uint8_t*>(calloc(1, kDownloadBufferBytes));
    if (g_downloadBuffer.raw && g_downloadBuffer.converted) return true;
    FreeDownloadBuffers();
    return false;
}

void FreeDownloadBuffers()
{
    free(g_downloadBuffer.raw);
    free(g_downloadBuffer.converted);
    // Nulling the pointers makes a later allocation start afresh instead of keeping freed memory.
    g_downloadBuffer = DownloadBuffer{};
}
