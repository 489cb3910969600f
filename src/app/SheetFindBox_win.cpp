/*
 * Finds a row from text typed into the sheet window's in-cell box. The box's messages go to a
 * shared handler, which is given FindTypedStock to run the search. Code and name searches both end
 * in SelectRowByCode, so a stock that is in the table but not in the sheet is a miss.
 */
#include "app/SheetFindBox_win.h"

#include "app/ChooseStockDialog_win.h"
#include "app/SheetRows.h"
#include "app/StockSearch.h"
#include "app/StockSheetTexts.h"
#include "platform/SheetGrid_win.h"
#include "stockdb/StockTable.h"

#include "../../resources/ResourceIds.h"

#include <cstring>

namespace {

// The first row holding the code, alone selected and scrolled into view.
bool SelectRowByCode(HWND window, PackedStockCode code)
{
    StockSheet* sheet = SheetOf(window);
    const int row = FindSheetRowByCode(*sheet, code);
    if (row < 0) return false;
    SelectSheetRow(window, row, true);
    return true;
}

void FindTypedStock(HWND window, const char* text)
{
    PackedStockCode code = 0;
    // Text that parses as a code is not tried as a name, even if no row holds it.
    if (ParseStockCode(text, static_cast<int>(strlen(text)), &code)) {
        if (!SelectRowByCode(window, code)) TellGridFindMiss(window, kTextSheetCodeNotFound, StockCodeToText(code));
        return;
    }
    const int matches = CountNameMatches(text);
    int index = -1;
    if (matches == 1) index = FindNextNameMatch(0, text);
    if (matches > 1) {
        index = ChooseStockDialog(window, text);
        // A negative index means nothing was chosen, so no miss is told.
        if (index < 0) return;
    }
    if (index < 0 || !SelectRowByCode(window, g_stockTable->records[index].info.code))
        TellGridFindMiss(window, kTextSheetNameNotFound, text);
}

LRESULT CALLBACK SheetCellEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetWindowState* state = SheetStateOf(GetParent(edit));
    // Without the parent's state the previous procedure is unknown, so the default one answers.
    if (!state) return DefWindowProcW(edit, message, wParam, lParam);
    return HandleGridFindBoxMessage(edit, message, wParam, lParam, state->editPrevProc, &state->sheet.editShown,
                                    FindTypedStock);
}

}  // namespace

void CreateSheetFindBox(HWND window, SheetWindowState* state)
{
    state->edit = CreateGridFindBox(window, IDC_SHEET_CELL_EDIT, SheetCellEditProc, &state->editPrevProc);
}
