// The picture of the screen that printing, the page-setup sample and the
// clipboard share: an enhanced metafile played fitted into a rectangle.
#pragma once

#include <windows.h>

// On while the screen is drawn into the picture's metafile.
extern bool g_renderingToMetafile;

// Plays the metafile into the target scaled by one factor, the larger side
// filling it, centred. An empty frame plays it over the whole target, an
// empty target or no metafile draws nothing. False when nothing was played.
bool DrawMetafileFitted(HDC dc, const RECT& target, HENHMETAFILE metafile);
// Where DrawMetafileFitted puts the picture.
RECT FittedMetafileRect(HENHMETAFILE metafile, const RECT& target);
