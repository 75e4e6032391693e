#pragma once
// The check box of every window, in the label font. setValue() changes it
// without the owner's action() running, so a window can show a stored or
// received state without taking it for the player's click.
#include "widgets/FontChanger.h"

#include <QCheckBox>

class StandardCheckbox : public QCheckBox, public FontChanger {
    Q_OBJECT
public:
    explicit StandardCheckbox(QWidget* parent = nullptr);
    StandardCheckbox(const QString& text, QWidget* parent = nullptr);

    // Opens the box if its window has not shown it yet; once only.
    void open();

    using QCheckBox::setFont;
    void setFont() override;
    void setValue(bool value);

    bool tweaking = false;

Q_SIGNALS:
    void opened();
    // Every change of the value but those made by setValue().
    void action();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool opened_ = false;
};
