// The stock list and group combo of each chart: a row chosen in a list
// shows that stock in the chart and in the charts stock-linked to it, the
// arrow keys step through a list, and the lists follow the groups. The
// window side (StockLists_win.h) reads the lists' selections and draws
// their rows.
#pragma once

// LBN_SELCHANGE of a chart's stock list, with the row now selected: that
// stock in the chart and in the stock-linked charts, whose lists select
// the same row; the chart becomes the selected one. A row outside the
// group's members is ignored.
void ShowListSelection(int slot, int row);
// Up and Down: the list's selection moved by delta rows and its stock
// shown, then the same along the stock links (up and/or down).
void MoveStockListSelection(int slot, int delta, bool followUp, bool followDown);
// A new group chosen in a chart's combo.
void OnGroupComboChanged(int slot, int group);
// After the groups changed: every chart's list refilled from its group
// with its stock selected, and the stock-linked charts synced.
void RefreshChartGroupLists();
