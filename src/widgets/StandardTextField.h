#pragma once
// The one-line text field, in the content font, that refuses the strings in
// `disallowed` (letter case ignored). A refused key is swallowed with a
// beep; a refused string that arrives otherwise (pasted, dropped, set by the
// program) is cut out with a beep before the owner hears of the change, so
// textChange() only ever sees clean text. Keys typed with Command held never
// reach the owner; the standard editing shortcuts still work.
#include "widgets/FontChanger.h"

#include <QLineEdit>
#include <QStringList>
#include <functional>

class StandardTextField : public QLineEdit, public FontChanger {
    Q_OBJECT
public:
    explicit StandardTextField(QWidget* parent = nullptr);

    // Opens the field if its window has not shown it yet; once only.
    void open();

    using QLineEdit::setFont;
    void setFont() override;

    // Appended to by the owner in its handler of opened().
    QStringList disallowed;
    // The owner's key handler: the key as a one-character string; true when
    // it consumed the key. Not called for refused keys or Command keys.
    std::function<bool(const QString& key)> keyDown;

Q_SIGNALS:
    void opened();
    // After every change of the text, once the text is clean.
    void textChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void textChanged_();
    void removeIllegalCharacters();
    bool opened_ = false;
    bool cleaning = false;
};
