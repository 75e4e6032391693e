// Model tests run with a QGuiApplication (pictures and fonts need one) on the
// offscreen platform, and with the user's folders redirected to a test area.
#include "core/StandardGlobals.h"

#include <QGuiApplication>
#include "support/TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    isolateUserFolders();
    QGuiApplication app(argc, argv);
    StandardGlobals::seedRandom(1942);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
