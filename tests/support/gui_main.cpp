// Window tests run under a QApplication on the offscreen platform, with the
// user's folders redirected to a test area.
#include "core/StandardGlobals.h"

#include "app/App.h"
#include "support/LagProbe.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// The offscreen platform hands on activations and focus changes later, as a
// desktop would. What a test leaves queued (the activation of a window it
// has since hidden or destroyed, the keyboard going nowhere when its last
// window goes) reaches the program as that test ends, not in the middle of
// the next one.
class DeliverWhatATestLeaves : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { QCoreApplication::processEvents(); }
};
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    isolateUserFolders();
    App app(argc, argv);
    StandardGlobals::seedRandom(1942);
    startLagProbe("host");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeliverWhatATestLeaves);
    return RUN_ALL_TESTS();
}
