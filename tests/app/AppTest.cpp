/*
 * Checks that an exception thrown from an event handler does not leave sendEvent. The debugging
 * alert is shown once instead, counted through debuggingAlertHook, and its text is fixed word for
 * word.
 */
#include "app/App.h"

#include "core/BrimholtError.h"

#include <QEvent>
#include <gtest/gtest.h>

namespace {
int alertsShown = 0;

class FaultyObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw BrimholtError("index out of range");
        return QObject::event(e);
    }
};
} // namespace

TEST(App, FaultInAHandlerShowsTheDebuggingAlertInsteadOfUnwinding) {
    EXPECT_EQ(App::debuggingAlertText,
              QStringLiteral("Debugging alert!  A thing has happened that shouldn't have!  "
                             "Fix this problem (which I designate as 23B)!"));
    alertsShown = 0;
    App::debuggingAlertHook = [] { ++alertsShown; };
    FaultyObject object;
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&object, &event));
    App::debuggingAlertHook = nullptr;
    EXPECT_EQ(alertsShown, 1);
}
