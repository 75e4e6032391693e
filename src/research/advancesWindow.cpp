/*
 * Builds the advances overview once: a painted row per power, then a small badge and name label
 * for each advance that power holds, then the OK button, each made after and so lying above what
 * came before. Rows paint through countryCanv_Paint, and the badges read the held advances only
 * here, so later gains show only in a newly built window. The one window lives in a guarded
 * pointer that clears itself when the window is deleted.
 */
#include "research/advancesWindow.h"

#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "mapwindow/mapWindow.h"
#include "research/advanceMarker.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "world/CountryObj.h"

#include <QPainter>
#include <QPointer>

using namespace FrontEndKit;

namespace {

QPointer<advancesWindow> thePanel;

// Hands its painting to the window with its power index, so all row drawing lives in
// countryCanv_Paint.
class PowerRow : public QWidget {
public:
    PowerRow(advancesWindow* owner, int power, QRect at) : QWidget(owner), owner(owner), power(power) {
        setGeometry(at);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        owner->countryCanv_Paint(power, g);
    }

private:
    advancesWindow* owner;
    int power;
};

// The rows' places: powers 0 to 2 down the left column, 3 and 4 down the right.
QRect rowRect(int power) { return QRect(power < 3 ? 25 : 456, 65 + 110 * (power % 3), 421, 100); }

} // namespace

// A new window is made whenever none is alive, so one closed and deleted is rebuilt from the
// advances held now.
advancesWindow* advancesWindow::instance() {
    if (!thePanel) thePanel = new advancesWindow;
    return thePanel;
}

advancesWindow* advancesWindow::existing() { return thePanel; }

// j from 0 to 5 gives 76,10; 76,55; 191,10; 191,55; 306,10; 306,55, the last badge ending at 411
// inside the 421-wide row.
QPoint advancesWindow::badgeOffset(int j) { return QPoint(76 + (j / 2) * 115, 10 + (j % 2) * 45); }

advancesWindow::advancesWindow()
    : FloatingPanel(mapWindow::existing(), QStringLiteral("advancesWindow"), QSize(windowWidth, windowHeight)) {
    face = fadedFace(windowWidth, windowHeight);

    labelField = label(this, QStringLiteral("Weapons Advances Discovered (By Country)"), QRect(25, 25, 852, 30), 24,
                       Qt::AlignHCenter, false);
    for (int power = 0; power < Powers::playable; ++power) countryCanv.append(new PowerRow(this, power, rowRect(power)));
    // The badges lie in front of the rows, as the powers hold them now.
    for (int power = 0; power < Powers::playable; ++power) {
        const QVector<int>& held = BrimholtGlobals::country(power)->advances;
        for (int j = 0; j < held.size(); ++j) {
            auto* badge = new advanceMarker(this);
            // Sized before setup, which places the label from the badge's width.
            badge->resize(advanceMarker::smallWidth, advanceMarker::smallHeight);
            auto* name = new StandardLabel(this);
            name->resize(90, 24);
            name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            QFont font = name->font();
            font.setPixelSize(9);
            name->setFont(font);
            QPalette p = name->palette();
            p.setColor(QPalette::WindowText, Qt::black);
            name->setPalette(p);
            name->useContent = true;
            name->open();
            // Power 3's second badge, for instance, lies at 456 + 76, 65 + 55, that is 532, 120.
            const QPoint at = rowRect(power).topLeft() + badgeOffset(j);
            badge->setup(held[j], at.x(), at.y(), name);
            marker.append(badge);
            advanceLabel.append(name);
        }
    }
    sinkhole = panel(this, QRect(616, 315, 100, 40), 20);
    okButton = button(this, QStringLiteral("OK"), QRect(626, 326, 80, 20));
    okButton->providePressableFeedback = true;

    connect(okButton, &CustomButton::opened, this, [this] { okButton->pressableColor = 0xAABEDC; });
    connect(okButton, &CustomButton::action, this, &advancesWindow::okButton_Action);
    okButton->open();
    returnButton = okButton;

    centreOnScreen(this);
}

// A power with no row paints nothing; the 56-pixel symbol at y 22 sits centred in the 100-pixel
// row.
void advancesWindow::countryCanv_Paint(int power, QPainter& g) {
    const QWidget* row = countryCanv.value(power);
    if (!row) return;
    const int w = row->width(), h = row->height();
    g.fillRect(0, 0, w, h, QColor(BrimholtGlobals::country(power)->mapColor));
    QPen pen{QColor(0x323232)};
    pen.setWidth(2);
    g.setPen(pen);
    g.drawLine(0, h - 1, w, h - 1);
    g.drawLine(w - 1, 0, w - 1, h);
    g.drawImage(10, 22, BrimholtGlobals::nationalSymbol(power, 56));
}

void advancesWindow::okButton_Action() { closeBy(okButton); }
