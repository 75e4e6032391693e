#pragma once
// A label that shortens its text with "…" to fit its width. The whole text
// stays in fullText; the label shows the shortened form. Only setText
// shortens: a later resize or font change leaves the shown text alone, and
// QLabel::setText bypasses the shortening.
#include "widgets/StandardLabel.h"

class DottedLabel : public StandardLabel {
    Q_OBJECT
public:
    using StandardLabel::StandardLabel;

    void setText(const QString& text);
    QString fullText;
};
