#pragma once
// The label of every window. It takes the label font, or the content font
// when its owner sets useContent in its handler of opened(); the font is
// applied after that handler, so a label always ends its opening in an
// application font.
#include "widgets/FontChanger.h"

#include <QLabel>

class StandardLabel : public QLabel, public FontChanger {
    Q_OBJECT
public:
    explicit StandardLabel(QWidget* parent = nullptr);
    StandardLabel(const QString& text, QWidget* parent = nullptr);

    using QLabel::setFont;
    void setFont() override;
    // Opens the label if its window has not shown it yet; once only.
    void open();
    bool isOpen() const { return opened_; }

    bool useContent = false;

Q_SIGNALS:
    void opened();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool opened_ = false;
};
