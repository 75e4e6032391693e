// Dice, the battle board's value labels and its side and casualty labels.
#include "ArtMaker.h"

#include <QPainter>
#include <QtMath>

namespace Art {

namespace {

// Pip positions on a face from -1 to 1; "turned" is the same value set the
// other way round (it changes only two, three and six).
QVector<QPointF> pips(int value, bool turned) {
    const double a = 0.52;
    QVector<QPointF> out;
    if (value % 2) out.push_back({0, 0});
    if (value >= 2) out += {{-a, -a}, {a, a}};
    if (value >= 4) out += {{a, -a}, {-a, a}};
    if (value == 6) out += {{-a, 0}, {a, 0}};
    if (turned)
        for (QPointF& pt : out) pt = QPointF(-pt.y(), pt.x());
    return out;
}

struct DieLook {
    QColor face, edge, pip, ace;
};

// One die on the white tray: face n of the 96, whose value is (n mod 24) div 4 + 1.
QImage dieFace(int n) {
    const int row = n / 24, j = n % 24, value = j / 4 + 1, variant = j % 4;
    const bool defender = row % 2 == 1;
    const bool tumbling = row >= 2;
    const DieLook look = defender ? DieLook{QColor(214, 228, 246), QColor(40, 70, 120), QColor(16, 36, 84), QColor(16, 36, 84)}
                                  : DieLook{QColor(250, 246, 232), QColor(90, 80, 60), QColor(20, 20, 20), QColor(200, 20, 20)};
    static const double restAngles[4] = {0, 0, -6, 7};
    static const double tumbleAngles[4] = {18, 33, -24, 46};
    const double angle = tumbling ? tumbleAngles[variant] + (value % 2 ? 0 : 4) : restAngles[variant];
    const double half = tumbling ? 14.0 : 17.0;

    QImage img(42, 42, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(21, 21);
    if (tumbling) {
        // A faint trail behind a die in the air.
        p.save();
        p.rotate(angle - 20);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(232, 232, 232));
        p.drawRoundedRect(QRectF(-half - 4, -half + 2, 2 * half, 2 * half), 6, 6);
        p.restore();
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 205, 205));
        p.save();
        p.rotate(angle);
        p.drawRoundedRect(QRectF(-half + 2, -half + 2.5, 2 * half, 2 * half), 6, 6);
        p.restore();
    }
    p.rotate(angle);
    p.setPen(QPen(look.edge, 1.3));
    QLinearGradient shade(-half, -half, half, half);
    shade.setColorAt(0, look.face.lighter(104));
    shade.setColorAt(1, look.face.darker(112));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(-half, -half, 2 * half, 2 * half), 6, 6);
    p.setPen(Qt::NoPen);
    const double r = value == 1 ? half * 0.26 : half * 0.16;
    p.setBrush(value == 1 ? look.ace : look.pip);
    for (QPointF pt : pips(value, variant == 1)) p.drawEllipse(pt * half, r, r);
    return img;
}

// A stack of upright letters down a narrow strip.
void stackedLetters(QPainter& p, const QString& text, QRectF box, double pitch, const QFont& font, QColor color) {
    p.setFont(font);
    p.setPen(color);
    const double top = box.top() + (box.height() - pitch * text.size()) / 2;
    for (int i = 0; i < text.size(); ++i)
        p.drawText(QRectF(box.left(), top + i * pitch, box.width(), pitch), Qt::AlignCenter, text.mid(i, 1));
}

} // namespace

void makeDice(const QDir& resources) {
    QDir(resources.filePath("Dice")).removeRecursively();
    resources.mkpath("Dice");
    for (int n = 0; n < 96; ++n) saveJpeg(dieFace(n), resources.filePath(QStringLiteral("Dice/%1.jpg").arg(n)));
}

void makeColumnLabels(const QDir& resources) {
    // Each file is a mask: the black figure is what shows on the value badge.
    QDir(resources.filePath("Column Labels")).removeRecursively();
    for (int side = 0; side < 2; ++side) {
        resources.mkpath(QStringLiteral("Column Labels/%1").arg(side));
        for (int v = 1; v <= 5; ++v) {
            QImage img(34, 34, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::black);
            p.setFont(sans(27));
            p.drawText(QRectF(0, 1, 34, 34), Qt::AlignCenter, QString::number(v));
            p.end();
            saveJpeg(img.convertToFormat(QImage::Format_Grayscale8),
                     resources.filePath(QStringLiteral("Column Labels/%1/%2.jpg").arg(side).arg(v)));
        }
    }
}

void makeBattleLabels(const QDir& resources) {
    // The side bars' black interiors are 30 × 272.
    const struct {
        const char* file;
        const char* text;
        bool attacker;
    } bars[] = {{"AttLabel.jpg", "ATTACKER", true}, {"DefLabel.jpg", "DEFENDER", false}};
    for (const auto& bar : bars) {
        QImage img(30, 272, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // A sword for the attacker, a shield for the defender.
        if (bar.attacker) {
            p.setPen(QPen(QColor(20, 20, 20), 1));
            p.setBrush(QColor(220, 60, 50));
            p.drawPolygon(QPolygonF({{13, 4}, {15, 1}, {17, 4}, {17, 20}, {13, 20}}));
            p.drawRect(QRectF(7, 20, 16, 3));
            p.drawRect(QRectF(13.5, 23, 3, 6));
        } else {
            QPainterPath shield;
            shield.moveTo(6, 4);
            shield.lineTo(24, 4);
            shield.lineTo(24, 14);
            shield.quadTo(24, 24, 15, 29);
            shield.quadTo(6, 24, 6, 14);
            shield.closeSubpath();
            p.fillPath(shield, QColor(70, 120, 200));
            p.strokePath(shield, QPen(QColor(220, 220, 220), 1.2));
        }
        stackedLetters(p, QString::fromLatin1(bar.text), QRectF(0, 34, 30, 236), 29, sans(22),
                       bar.attacker ? QColor(255, 214, 200) : QColor(210, 226, 255));
        p.end();
        saveJpeg(img, resources.filePath(bar.file));
    }

    // The casualty line's label stands in the 20 pixels between the
    // casualties and the window's frame.
    QImage casu(20, 200, QImage::Format_RGB32);
    casu.fill(QColor(90, 12, 10));
    QPainter p(&casu);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 4, 4), 2));
    p.drawRect(QRectF(1, 1, 18, 198));
    stackedLetters(p, QStringLiteral("CASUALTIES"), QRectF(0, 0, 20, 200), 19, sans(15), QColor(250, 236, 220));
    p.end();
    saveJpeg(casu, resources.filePath("CasuLabel.jpg"));
}

} // namespace Art
