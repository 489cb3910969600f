// The tables of texts as the program gets them: a backslash and n, r or t
// is a line break, a carriage return or a tab, except where it separates a
// folder from a file name in a path, which comes out as written.
#include "app/TextTablesTestTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
    const char* text;
    const char* expected;   // the ASCII tail that must come out
};

TEST(TextTables, PathsComeOutAsWrittenAndEscapesElsewhereBecomeControls)
{
    const TextCase cases[] = {
        {kTestPathTab, "(BACKUP\\tline%02d.dat)"},
        {kTestPathNewline, "DEFAULTDATA\\name.dat "},
        {kTestPathReturn, "BACKUP\\rss01.dat"},
        {kTestNestedPath, "DATA\\BACKUP\\tline01.dat"},
        {kTestPathsInRange, "BACKUP\\tline01.dat"},
        {kTestMenuTab, "(&U)\tCtrl+Z"},
        {kTestFormatTab, "%s\tF%d"},
        {kTestLineBreaks, "\r\n"},
        {kTestBreakAfterNumber, "%04d/%02d\n%s"},
        {kTestBreakAfterFile, "memo.dat\n"},
        {kTestBreakAtStart, "\n"},
    };
    for (const TextCase& c : cases) EXPECT_NE(std::string(c.text).find(c.expected), std::string::npos) << c.expected;
}

}  // namespace
