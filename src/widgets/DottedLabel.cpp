#include "widgets/DottedLabel.h"

#include "core/StandardGlobals.h"

#include <QFontMetricsF>

void DottedLabel::setText(const QString& text) {
    fullText = text;
    // Measured in the plain style of the label's face and size.
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    const QFontMetricsF metrics(plain);
    const QString ellipsis(QChar(0x2026));
    // Narrower than "…" alone there is nothing sensible to show.
    if (metrics.horizontalAdvance(text) > width() && metrics.horizontalAdvance(ellipsis) > width())
        return QLabel::setText(QString());
    QLabel::setText(StandardGlobals::dotText(text, width(), metrics));
}
