// The entry point of every test executable: no notification may wait for a
// click, whichever build runs the tests.
#include "app/LayerHooks.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    g_uiRecordOnly = true;
    InstallLayerHooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
