// The condition editor (dialog 161) and its read-only form (dialog 216):
// left operand, comparison, right operand or constant with its unit.
#pragma once

#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"

#include <windows.h>

// Edits condition index of group g of the table (index = the condition
// count: a new condition at the end). 1 when OK wrote it back, else 0.
int EditCondition(HWND parent, GroupTable* table, int g, int index);
// Shows a condition without letting it change.
void ShowConditionReadOnly(HWND parent, const GroupTable* table, const ExtractCondition& condition);
INT_PTR CALLBACK ConditionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
