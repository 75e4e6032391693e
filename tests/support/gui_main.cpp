// Window tests run under a QApplication on the offscreen platform, with the
// user's folders redirected to a test area.
#include "core/StandardGlobals.h"

#include "app/App.h"
#include "support/LagProbe.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    isolateUserFolders();
    App app(argc, argv);
    StandardGlobals::seedRandom(1942);
    startLagProbe("host");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
