#pragma once
// The radio button of every window, in the label font. When chosen it tells
// a ButtonManager parent first, then its owner through action(); setValue()
// chooses it without the owner hearing of it.
#include "widgets/FontChanger.h"

#include <QRadioButton>

class StandardRadioButton : public QRadioButton, public FontChanger {
    Q_OBJECT
public:
    explicit StandardRadioButton(QWidget* parent = nullptr);
    StandardRadioButton(const QString& text, QWidget* parent = nullptr);

    // Opens the button if its window has not shown it yet; once only.
    void open();

    using QRadioButton::setFont;
    void setFont() override;
    // Chooses this button; the owner's action() does not run.
    void setValue();

    bool tweaking = false;

Q_SIGNALS:
    void opened();
    void action();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chosen(bool checked);
    bool opened_ = false;
};
