/*
 * Plays an enhanced metafile into a device context, keeping the placement separate from the
 * drawing so that it can be asked for alone.
 */
#include "chart/PrintPicture_win.h"

#include "chart/PrintSettings.h"

bool g_renderingToMetafile = false;

RECT FittedMetafileRect(HENHMETAFILE metafile, const RECT& target)
{
    ENHMETAHEADER header = {};
    if (!metafile || !GetEnhMetaFileHeader(metafile, sizeof header, &header)) return target;
    // Only the frame's proportions matter here, so its unit needs no conversion to pixels.
    const RECTL& frame = header.rclFrame;
    const PrintRect fitted = FitPictureInto(frame.right - frame.left, frame.bottom - frame.top,
                                            {target.left, target.top, target.right, target.bottom});
    return {fitted.left, fitted.top, fitted.right, fitted.bottom};
}

bool DrawMetafileFitted(HDC dc, const RECT& target, HENHMETAFILE metafile)
{
    if (!dc || !metafile) return false;
    const RECT fitted = FittedMetafileRect(metafile, target);
    // FitPictureInto answers an empty target with an empty rectangle, which ends here.
    if (IsRectEmpty(&fitted)) return false;
    return PlayEnhMetaFile(dc, metafile, &fitted) != FALSE;
}
