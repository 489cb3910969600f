// The entry point of every test executable: no notification may wait for a
// click, whichever build runs the tests.
#include "app/LayerHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

namespace {

// A test that shows real boxes on purpose switches recording off; the next
// test must not inherit that, or its first box waits for a click that never
// comes and the whole executable hangs.
class RecordOnlyAtEveryStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { g_uiRecordOnly = true; }
};

}  // namespace

int main(int argc, char** argv)
{
    g_uiRecordOnly = true;
    InstallLayerHooks();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RecordOnlyAtEveryStart);
    return RUN_ALL_TESTS();
}
