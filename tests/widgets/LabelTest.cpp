/*
 * Tests StandardLabel's choice of font at opening and its plain-text display. It also tests how
 * DottedLabel shortens text to its width with an ellipsis while keeping the whole text in
 * fullText. LabelFixture sets a 12-point Times font and keeps matching metrics, so expected widths
 * are measured the same way the label measures them.
 */
#include "widgets/DottedLabel.h"

#include "widgets/WidgetTestSupport.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <cmath>

namespace {
const QString ellipsis(QChar(0x2026));

struct LabelFixture {
    DottedLabel label;
    QFontMetricsF metrics;
    LabelFixture() : metrics(QFont()) {
        label.setFont(AppFonts::font(QStringLiteral("Times"), 12));
        metrics = QFontMetricsF(label.font());
    }
    // Rounded up, so a width taken from widthOf always fits the text it was measured from.
    int widthOf(const QString& text) const { return static_cast<int>(std::ceil(metrics.horizontalAdvance(text))); }
};
} // namespace

TEST(StandardLabel, TakesTheContentFontOnlyWhenAskedWhileOpening) {
    struct Case {
        const char* name;
        bool inOpen;
        bool later;
        QString family;
    };
    const Case cases[] = {
        {"asked in its open handler", true, false, AppFonts::familyFor(AppFonts::contentFont)},
        {"asked after opening", false, true, AppFonts::familyFor(AppFonts::labelFont)},
        {"never asked", false, false, AppFonts::familyFor(AppFonts::labelFont)},
    };
    // The opened handler's Courier font is always replaced, and useContent only takes effect when
    // set inside that handler. The second open() does nothing, so setting useContent after the
    // first one is too late.
    for (const Case& c : cases) {
        StandardLabel label(QStringLiteral("Germany"));
        QObject::connect(&label, &StandardLabel::opened, [&] {
            if (c.inOpen) label.useContent = true;
            label.setFont(QFont(QStringLiteral("Courier"))); // replaced by the application font
        });
        label.open();
        if (c.later) label.useContent = true;
        label.open(); // opens once only
        EXPECT_EQ(label.font().family(), c.family) << c.name;
    }
}

TEST(StandardLabel, ShowsMarkupInANameAsWrittenNeverAsMarkup) {
    // What the player would see taken for markup: a heading, bold, an
    // entity, a picture. Shown as written, each is one line of its own
    // characters, as wide as they are.
    StandardLabel plain(QStringLiteral("Zed"));
    // Each string must measure as one line of plain text: the same height as a plain name, and at
    // least as wide as its own characters.
    for (const QString& text : {QStringLiteral("<h1>Zed"), QStringLiteral("<b>Ann</b>"), QStringLiteral("Ann &amp; Bob"),
                                QStringLiteral("<img src=\"x\">")}) {
        StandardLabel label(text);
        label.setFont(plain.font());
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.sizeHint().height(), plain.sizeHint().height()) << text.toStdString();
        EXPECT_GE(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance(text)) << text.toStdString();
        DottedLabel dotted;
        dotted.setFont(plain.font());
        dotted.resize(400, 20);
        dotted.setText(text);
        EXPECT_EQ(dotted.sizeHint().height(), plain.sizeHint().height()) << text.toStdString();
    }
}

TEST(DottedLabel, ShortensToItsWidthNeverLeavingASpaceBeforeTheEllipsis) {
    LabelFixture f;
    struct Case {
        const char* name;
        QString text;
        int width;
        QString shown;
    };
    // Given room for "Bob …", the text is cut after the space and the space is then dropped,
    // giving "Bob…". With less room than the ellipsis alone, nothing is shown. fullText always
    // keeps the text as given.
    const Case cases[] = {
        {"fits exactly", QStringLiteral("Winston"), f.widthOf(QStringLiteral("Winston")), QStringLiteral("Winston")},
        {"empty", QString(), 50, QString()},
        {"fits with trailing spaces", QStringLiteral("Ann  "), f.widthOf(QStringLiteral("Ann  ")), QStringLiteral("Ann  ")},
        {"cut just after a space", QStringLiteral("Bob Smithson"), f.widthOf(QStringLiteral("Bob ") + ellipsis),
         QStringLiteral("Bob") + ellipsis},
        {"only the ellipsis fits", QStringLiteral("Wide"), f.widthOf(ellipsis), ellipsis},
        {"narrower than the ellipsis", QStringLiteral("Wide"), 1, QString()},
    };
    for (const Case& c : cases) {
        f.label.resize(c.width, 20);
        f.label.setText(c.text);
        EXPECT_EQ(f.label.text(), c.shown) << c.name;
        EXPECT_EQ(f.label.fullText, c.text) << c.name;
    }
    // "Bob S…" must not have fitted for the cut case to mean anything.
    EXPECT_GT(f.metrics.horizontalAdvance(QStringLiteral("Bob S") + ellipsis), f.widthOf(QStringLiteral("Bob ") + ellipsis));

    const QString name = QStringLiteral("Ann de la Cruz y Ortega");
    // Sweeps every width from the ellipsis alone up to one pixel short of the full name. At each
    // width the shown text ends with the ellipsis, has no space before it, and never measures
    // wider than the label.
    for (int width = f.widthOf(ellipsis); width < f.widthOf(name); ++width) {
        f.label.resize(width, 20);
        f.label.setText(name);
        EXPECT_TRUE(f.label.text().endsWith(ellipsis)) << width;
        EXPECT_FALSE(f.label.text().contains(QStringLiteral(" ") + ellipsis)) << width;
        EXPECT_LE(f.metrics.horizontalAdvance(f.label.text()), width) << width;
    }
}

TEST(DottedLabel, OwnTextBypassesTheShortening) {
    LabelFixture f;
    f.label.resize(f.widthOf(QStringLiteral("Ab")), 20);
    f.label.setText(QStringLiteral("Abcdefgh"));
    // Calling QLabel::setText directly skips DottedLabel's shortening; fullText still matches
    // because the first setText stored the same string.
    f.label.QLabel::setText(QStringLiteral("Abcdefgh"));
    EXPECT_EQ(f.label.text(), QStringLiteral("Abcdefgh"));
    EXPECT_EQ(f.label.fullText, QStringLiteral("Abcdefgh"));
}
