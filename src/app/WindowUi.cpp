#include "app/WindowUi.h"

#include "app/App.h"
#include "app/gameAlert.h"
#include "widgets/FontChanger.h"

#include <QCoreApplication>
#include <QTimer>

void WindowUi::notify(const QString& message) { gameAlert::notify(message, QString(), -1); }

void WindowUi::gameAlertNotify(const QString& message, const QString& explanation, int icon) {
    gameAlert::notify(message, explanation, icon);
}

bool WindowUi::gameAlertConfirm(const QString& message, const QString& explanation) {
    return gameAlert::confirm(message, explanation);
}

int WindowUi::gameAlertAskToSave(const QString& message, const QString& explanation) {
    return gameAlert::askToSave(message, explanation);
}

void WindowUi::quitApplication() {
    // After the current event, also when asked before the event loop runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

int WindowUi::territoryControlDisplayPref() { return static_cast<int>(App::instance()->territoryControlDisplayPref); }

int WindowUi::autoStackPref() { return static_cast<int>(App::instance()->autoStackPref); }

QString WindowUi::contentFontFamily() { return AppFonts::familyFor(AppFonts::contentFont); }
