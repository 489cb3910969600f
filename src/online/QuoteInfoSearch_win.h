// The keyword dialog (204) of the quote-information search.
#pragma once

#include <windows.h>

INT_PTR CALLBACK KeywordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 1 on OK (the text in the search state's keywordText), 2 on Cancel.
int RunKeywordDialog();
