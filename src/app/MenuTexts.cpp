/*
 * Builds the runtime menu lists in an array the caller supplies and returns how many entries were
 * filled, leaving the menus themselves to others. Both list functions wrap that array in an
 * ItemList, choose by pane kind and append through the same helpers. An entry's bit is fixed by
 * its place in the list, so reordering or inserting entries changes what an offered bit stands
 * for. The undo and font texts are independent of the lists.
 */
#include "app/MenuTexts.h"

#include "app/MenuTextsTexts.h"
#include "stockdb/ScreenPattern.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Borrows the caller's array; count is the next free slot and, in most lists, also the next bit.
// Callers must keep a list within kMaxRuntimeItems.
struct ItemList {
    RuntimeMenuItem* items;
    int count;
};

void AddText(ItemList* list, int32_t bit, const char* text)
{
    RuntimeMenuItem& item = list->items[list->count++];
    item = RuntimeMenuItem{bit, false, {}};
    // Copied through "%s" so that a percent sign in a finished text is not read as a format;
    // longer texts are cut to 63 bytes and the terminator.
    snprintf(item.text, sizeof item.text, "%s", text);
}

void AddSeparator(ItemList* list, int32_t bit) { list->items[list->count++] = RuntimeMenuItem{bit, true, {}}; }

// One item per period: "<name>(<period><unit>)" for entries first..first+n-1.
void AddPeriodItems(ItemList* list, const char* format, const IndicatorParams& params, int first, int n,
                    const char* unit)
{
    for (int k = 0; k < n; ++k) {
        char text[kRuntimeItemBytes];
        snprintf(text, sizeof text, format, params.entries[first + k], unit);
        // The bit is the count before the append, so numbering continues after whatever the list
        // already holds.
        AddText(list, list->count, text);
    }
}

void AddDeviationItems(ItemList* list, const IndicatorParams& params, const char* unit)
{
    for (int k = 0; k < kDeviationRates; ++k) {
        char text[kRuntimeItemBytes];
        const int first = params.entries[kParamDeviationAverage + k];
        const int second = params.entries[kParamDeviationSecond + k];
        // A second period of 0 means a single-rate item: 25 and 0 name only 25, while 25 and 75
        // give the pair text.
        if (second == 0) {
            snprintf(text, sizeof text, kTextDeviationItem, first, unit);
        } else {
            snprintf(text, sizeof text, kTextDeviationPairItem, first, unit, second, unit);
        }
        AddText(list, k, text);
    }
}

void AddCandleItems(ItemList* list, const IndicatorParams& params, const char* unit)
{
    AddPeriodItems(list, kTextMovingAverageItem, params, kParamPriceAverage, kPriceAverages, unit);
    // The fixed bits from here on continue the averages at 0 to 5, so they fit only while
    // kPriceAverages is 6; the list then ends at bit 17 with 18 entries.
    AddSeparator(list, 6);
    AddText(list, 7, kTextCloudOnlyItem);
    AddText(list, 8, kTextVolumeCloudItem);
    AddSeparator(list, 9);
    char centre[kRuntimeItemBytes];
    snprintf(centre, sizeof centre, kTextBollingerCentreItem, params.entries[kParamBollinger], unit);
    AddText(list, 10, centre);
    AddText(list, 11, kTextBollinger1Item);
    AddText(list, 12, kTextBollinger2Item);
    AddText(list, 13, kTextBollinger3Item);
    AddSeparator(list, 14);
    AddText(list, 15, kTextLogScaleItem);
    AddSeparator(list, 16);
    AddText(list, 17, kTextParabolicItem);
}

}  // namespace

int PaneOptionMenuItems(int32_t kind, const IndicatorParams& params, const char* unit,
                        RuntimeMenuItem out[kMaxRuntimeItems])
{
    ItemList list = {out, 0};
    // The unit is printed with "%s", which must not be given a null pointer.
    if (!unit) unit = "";
    switch (kind) {
    case kPaneCandles: AddCandleItems(&list, params, unit); break;
    case kPaneVolume: AddPeriodItems(&list, kTextVolumeAverageItem, params, kParamVolumeAverage, kVolumeAverages, unit); break;
    case kPaneRsi: AddPeriodItems(&list, kTextRsiItem, params, kParamRsi, kRsiLines, unit); break;
    case kPaneRci: AddPeriodItems(&list, kTextRciItem, params, kParamRci, kRciLines, unit); break;
    case kPaneDeviation: AddDeviationItems(&list, params, unit); break;
    case kPanePsychological:
        AddPeriodItems(&list, kTextPsychologicalItem, params, kParamPsychological, kPsychologicalLines, unit);
        break;
    default: break;
    }
    return list.count;
}

int SubLineMenuItems(int32_t kind, const IndicatorParams& params, const char* unit,
                     RuntimeMenuItem out[kMaxRuntimeItems])
{
    ItemList list = {out, 0};
    auto names = [&list](std::initializer_list<const char*> texts) {
        for (const char* text : texts) AddText(&list, list.count, text);
    };
    switch (kind) {
    case kPaneVolume:
        // The volume line takes bit 0, so the first average is bit 1 here but bit 0 in the pane's
        // option items.
        names({kTextVolumeLineItem});
        AddPeriodItems(&list, kTextVolumeAverageItem, params, kParamVolumeAverage, kVolumeAverages, unit ? unit : "");
        break;
    case kPaneStochastics: names({kTextStochasticsDItem, kTextStochasticsSDItem}); break;
    case kPaneMacd: names({kTextMacdLineItem, kTextMacdSignalItem}); break;
    case kPaneDmi: names({kTextDiPlusItem, kTextDiMinusItem, kTextAdxItem}); break;
    case kPaneObv: names({kTextObvItem, kTextObvEmaItem}); break;
    case kPaneVolumeRatio: names({kTextVolumeRatioItem}); break;
    case kPaneAdvanceDecline: names({kTextAdvanceDeclineItem}); break;
    case kPaneRsi:
    case kPaneRci:
    case kPaneDeviation:
    // These kinds reuse the option list with the same bits; it has no separators, as only the
    // candle list adds them. The callee fills out from its start and its count is returned, not
    // this list's.
    case kPanePsychological: return PaneOptionMenuItems(kind, params, unit, out);
    default: break;
    }
    return list.count;
}

const char* UndoItemText(int32_t undoKind)
{
    return undoKind == 1 ? kTextUndoLinesItem : undoKind == 2 ? kTextUndoMemoItem : kTextUndoItem;
}

void FormatFontItemText(const char* face, size_t faceBytes, char* out, size_t size)
{
    // A null face counts as empty, and the length stops at faceBytes when no terminator is found.
    const size_t length = face ? strnlen(face, faceBytes) : 0;
    if (length == 0) {
        snprintf(out, size, "%s", kTextFontItem);
        return;
    }
    char bounded[64];
    // The precision keeps the read inside the field: an unterminated 32-byte face gives length 32,
    // and no 33rd byte is touched.
    snprintf(bounded, sizeof bounded, "%.*s", static_cast<int>(length), face);
    snprintf(out, size, kTextFontFaceItem, bounded);
}
