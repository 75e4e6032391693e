#pragma once
// The window side of the model's interface: alerts go to gameAlert, a quit
// to the application, preferences come from the application object.
#include "core/GameUi.h"

class WindowUi : public GameUi {
public:
    void notify(const QString& message) override;
    void gameAlertNotify(const QString& message, const QString& explanation, int icon) override;
    bool gameAlertConfirm(const QString& message, const QString& explanation) override;
    int gameAlertAskToSave(const QString& message, const QString& explanation) override;
    void quitApplication() override;
    int territoryControlDisplayPref() override;
    int autoStackPref() override;
    QString contentFontFamily() override;
};
