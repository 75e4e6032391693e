// Draws every widget of the kit in every state. With BRIMHOLT_WIDGET_GALLERY
// set to a folder, one PNG per widget goes there, each state in its own cell
// with its name, so the looks can be checked by eye.
#include "widgets/CustomButton.h"
#include "widgets/DottedLabel.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/PlusOrMinusBox.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardListbox.h"
#include "widgets/StandardRadioButton.h"
#include "widgets/StandardTextField.h"
#include "widgets/StateStoringScroller.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WindowCloseBox.h"

#include "widgets/WidgetTestSupport.h"

#include <QDir>
#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One cell of a sheet: the state's label and a picture taken at add() time, so later changes to
// the widget do not alter it.
struct State {
    QString name;
    QImage image;
};

// The states of one widget laid out in a row of cells on the window grey.
class Sheet {
public:
    explicit Sheet(QString name) : name(std::move(name)) {}
    // Only the picture is stored, not the widget, so the caller may change or destroy the widget
    // afterwards.
    void add(const QString& state, QWidget* widget) { states.push_back({state, picture(widget)}); }
    // A widget of no window's, deleted with the sheet.
    template <class Widget> Widget* own(Widget* widget) {
        // The sheet deletes owned widgets when it is destroyed, and their child widgets go with
        // them.
        owned.emplace_back(widget);
        return widget;
    }
    void add(const QString& state, const QImage& image) { states.push_back({state, image}); }

    // Cells start at x 8, and each one is its image width but at least 90, plus an 8 gap. For
    // images 80 and 120 wide this gives 8 + 98 + 128 = 234. The height is the tallest image plus
    // 30: pictures start at y 6, and each label's baseline sits at height + 24.
    QImage compose() const {
        int width = 8, height = 0;
        for (const State& s : states) {
            width += std::max(s.image.width(), 90) + 8;
            height = std::max(height, s.image.height());
        }
        QImage sheet(width, height + 30, QImage::Format_RGB32);
        sheet.fill(QColor(0xDDDDDD));
        QPainter p(&sheet);
        p.setFont(AppFonts::font(QStringLiteral("System"), 10));
        int x = 8;
        for (const State& s : states) {
            p.drawImage(x, 6, s.image);
            p.setPen(Qt::black);
            p.drawText(x, height + 24, s.name);
            // Must advance by the same amount as the width loop above, or the last cells would be
            // cut off the image.
            x += std::max(s.image.width(), 90) + 8;
        }
        return sheet;
    }

    void save() const {
        const QImage sheet = compose();
        // Composition is checked even when no folder is set, so ordinary runs still exercise the
        // drawing.
        EXPECT_FALSE(sheet.isNull()) << qPrintable(name);
        const QString folder = qEnvironmentVariable("BRIMHOLT_WIDGET_GALLERY");
        // With the variable unset or empty nothing is written.
        if (folder.isEmpty()) return;
        // mkpath creates any missing parent folders as well, and succeeds if the folder already
        // exists.
        QDir().mkpath(folder);
        EXPECT_TRUE(sheet.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << qPrintable(name);
    }

private:
    QString name;
    std::vector<State> states;
    std::vector<std::unique_ptr<QWidget>> owned;
};

// A window that counts as active, so the hover look can show.
struct ActiveWindow {
    QWidget window;
    ActiveWindow() {
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

// Each button is a child of the active host window, so the hover look can show, and each has
// providePressableFeedback set. The state lambda runs after show() and before the picture is
// taken.
TEST(Gallery, CustomButtonInEveryLook) {
    KitHooks hooks;
    ActiveWindow host;
    Sheet sheet(QStringLiteral("CustomButton"));
    auto make = [&](const std::function<void(CustomButton&)>& state) {
        auto* b = new CustomButton(QStringLiteral("End Turn"), &host.window);
        b->resize(90, 24);
        b->providePressableFeedback = true;
        b->show();
        state(*b);
        return b;
    };
    sheet.add(QStringLiteral("normal"), make([](CustomButton&) {}));
    // Hover is set through mouseOver directly rather than by moving a pointer.
    sheet.add(QStringLiteral("hover"), make([](CustomButton& b) { b.mouseOver = true; }));
    sheet.add(QStringLiteral("held"), make([](CustomButton& b) { pressAt(&b, {5, 5}); }));
    sheet.add(QStringLiteral("held, out"), make([](CustomButton& b) {
        pressAt(&b, {5, 5});
        // x 200 is beyond the 90-wide button, giving the held-but-outside look.
        dragTo(&b, {200, 5});
    }));
    sheet.add(QStringLiteral("current"), make([](CustomButton& b) { b.setAsCurrent(); }));
    sheet.add(QStringLiteral("disabled"), make([](CustomButton& b) { b.disable(); }));
    sheet.add(QStringLiteral("too long"), make([](CustomButton& b) { b.caption = QStringLiteral("Non-Combat Movement"); }));
    sheet.save();
}

// The content label sets useContent inside its opened handler; the label tests show that is the
// only point where it takes effect.
TEST(Gallery, LabelsInBothFonts) {
    Sheet sheet(QStringLiteral("Labels"));
    StandardLabel caption(QStringLiteral("Player name:"));
    caption.resize(120, 20);
    caption.open();
    sheet.add(QStringLiteral("label font"), &caption);
    StandardLabel content(QStringLiteral("Soviet Union"));
    QObject::connect(&content, &StandardLabel::opened, [&] { content.useContent = true; });
    content.resize(120, 20);
    content.open();
    sheet.add(QStringLiteral("content font"), &content);
    for (const QString& name : {QStringLiteral("Ann"), QStringLiteral("Bartholomew Fitzgerald-Smythe")}) {
        auto* dotted = sheet.own(new DottedLabel);
        dotted->resize(130, 20);
        dotted->open();
        // The font is set after open(), since the label tests show that a font set in the opened
        // handler is replaced by the application font.
        dotted->setFont(AppFonts::font(AppFonts::labelFont, 12));
        // Text is set last, so the shortening measures against the final width and font, as in the
        // label tests.
        dotted->setText(name);
        sheet.add(QStringLiteral("dotted"), dotted);
    }
    sheet.save();
}

TEST(Gallery, CloseAndPlusOrMinusBoxes) {
    KitHooks hooks;
    Sheet sheet(QStringLiteral("Boxes"));
    // Each box is owned by the sheet with no parent, resized to a square, opened, and then put in
    // the chosen state before its picture is taken.
    auto add = [&](const QString& name, CustomButton* box, int side, const std::function<void(CustomButton&)>& state) {
        sheet.own(box);
        box->resize(side, side);
        box->open();
        state(*box);
        sheet.add(name, box);
    };
    const auto idle = [](CustomButton&) {};
    const auto held = [](CustomButton& b) { pressAt(&b, {2, 2}); };
    // (40,40) lies outside every box size used here.
    const auto heldOut = [](CustomButton& b) {
        pressAt(&b, {2, 2});
        dragTo(&b, {40, 40});
    };
    add(QStringLiteral("close"), new WindowCloseBox, 16, idle);
    add(QStringLiteral("close held"), new WindowCloseBox, 16, held);
    add(QStringLiteral("close out"), new WindowCloseBox, 16, heldOut);
    // Sides 16 and 17 for the close box, and 9 and 13 for the minus box, put even and odd sizes
    // side by side.
    add(QStringLiteral("close 17"), new WindowCloseBox, 17, idle);
    add(QStringLiteral("minus 9"), new PlusOrMinusBox, 9, idle);
    add(QStringLiteral("minus 13"), new PlusOrMinusBox, 13, idle);
    add(QStringLiteral("minus held"), new PlusOrMinusBox, 13, held);
    auto* plus = new PlusOrMinusBox;
    // Set before add(), which opens the box.
    plus->isPlusBox = true;
    add(QStringLiteral("plus 13"), plus, 13, idle);
    auto* plusHeld = new PlusOrMinusBox;
    plusHeld->isPlusBox = true;
    add(QStringLiteral("plus held"), plusHeld, 13, held);
    auto* disabled = new PlusOrMinusBox;
    add(QStringLiteral("disabled"), disabled, 13, [](CustomButton& b) { b.disable(); });
    sheet.save();
    // None of the box sizes above may report a layout error.
    EXPECT_TRUE(hooks.layoutErrors.isEmpty());
}

TEST(Gallery, SlidersAtRestHeldAndDragged) {
    KitHooks hooks;
    Sheet sheet(QStringLiteral("IncrementalSlider"));
    // The range and the value go in through the opened handler, as in the slider tests; the lambda
    // copies the pointer s.
    auto make = [&](int w, int h, int lo, int hi, int value) {
        auto* s = sheet.own(new IncrementalSlider);
        s->resize(w, h);
        QObject::connect(s, &IncrementalSlider::opened, [=] {
            s->setMinimum(lo);
            s->setMaximum(hi);
            s->setValue(value, false);
        });
        s->open();
        return s;
    };
    // 150 by 37 over 0..3 and 205 by 37 over 1..8 are the two horizontal layouts whose ticks the
    // slider tests check.
    sheet.add(QStringLiteral("zoom, 1"), make(150, 37, 0, 3, 1));
    auto* plusHeld = make(150, 37, 0, 3, 1);
    // (143,18) falls in the plus box (137..150) and (5,18) in the minus box (0..13), as laid out
    // in the slider tests.
    pressAt(plusHeld, {143, 18});
    sheet.add(QStringLiteral("plus held"), plusHeld);
    auto* minusHeld = make(150, 37, 0, 3, 1);
    pressAt(minusHeld, {5, 18});
    sheet.add(QStringLiteral("minus held"), minusHeld);
    auto* dragged = make(205, 37, 1, 8, 3);
    // 69 is the tick for value 3 on the 205-wide slider (ticks 25, 47, 69, ...), so the press
    // grabs the thumb. The drag moves it to 102, between the ticks 91 and 113, and the picture is
    // taken before any release.
    pressAt(dragged, {69, 18});
    dragTo(dragged, {102, 18});
    sheet.add(QStringLiteral("scroll rate, dragged"), dragged);
    // 37 wide by 120 tall gives the upright layout, as 37 by 100 does in the slider tests.
    sheet.add(QStringLiteral("upright"), make(37, 120, 0, 3, 2));
    sheet.save();
    EXPECT_TRUE(hooks.layoutErrors.isEmpty());
}

TEST(Gallery, PanelsWithRadioButtonsAndCheckBoxes) {
    Sheet sheet(QStringLiteral("Panels"));
    auto panel = [&](bool rounded, int arc) {
        auto* p = sheet.own(new SunkenCanvas);
        p->rounded = rounded;
        p->arcWidthHeight = arc;
        p->resize(160, 90);
        return p;
    };
    sheet.add(QStringLiteral("square"), panel(false, 0));
    sheet.add(QStringLiteral("rounded 20"), panel(true, 20));
    auto* speeds = panel(true, 40);
    // The heading is drawn through the panel's paint signal rather than by a child label.
    QObject::connect(speeds, &SunkenCanvas::paint, [](QPainter& p) { p.drawText(14, 20, QStringLiteral("Animation speed")); });
    const char* names[] = {"Slow", "Medium", "Fast"};
    for (int i = 0; i < 3; ++i) {
        // The radio buttons are children of the owned panel, so they are deleted with it.
        auto* radio = new StandardRadioButton(QString::fromLatin1(names[i]), speeds);
        radio->setGeometry(14, 26 + 20 * i, 120, 20);
        radio->open();
        // Only the middle button gets setValue, showing one choice selected among three.
        if (i == 1) radio->setValue();
    }
    sheet.add(QStringLiteral("radio buttons"), speeds);
    auto* options = panel(false, 0);
    const std::pair<const char*, bool> boxes[] = {{"Unlimited complexes", true}, {"No economic victory", false}};
    int y = 14;
    for (auto [text, on] : boxes) {
        auto* box = new StandardCheckbox(QString::fromLatin1(text), options);
        box->setGeometry(10, y, 145, 20);
        box->open();
        box->setValue(on);
        y += 24;
    }
    auto* disabled = new StandardCheckbox(QStringLiteral("Disabled"), options);
    disabled->setGeometry(10, y, 145, 20);
    disabled->open();
    // The last box is disabled through QWidget's own setEnabled.
    disabled->setEnabled(false);
    sheet.add(QStringLiteral("check boxes"), options);
    sheet.save();
}

// These widgets are children of the active host window, deleted with it, so they draw as in an
// active window.
TEST(Gallery, TextFieldListAndScrollers) {
    KitHooks hooks;
    ActiveWindow host;
    Sheet sheet(QStringLiteral("Fields"));
    auto* empty = new StandardTextField(&host.window);
    empty->resize(150, 22);
    empty->open();
    sheet.add(QStringLiteral("text field"), empty);
    auto* filled = new StandardTextField(&host.window);
    filled->resize(150, 22);
    filled->open();
    filled->setText(QStringLiteral("Winston"));
    filled->setSelection(0, 3);
    sheet.add(QStringLiteral("with a selection"), filled);

    auto* users = new StandardListbox(&host.window);
    users->resize(150, 110);
    users->open();
    // Each row carries a second cell whose column is then hidden, so only the names show.
    for (const char* name : {"Ann", "Bartholomew", "Cy", "Dee"}) users->addRow({QString::fromLatin1(name), QStringLiteral("id")});
    users->setColumnHidden(1, true);
    users->setListIndex(1);
    sheet.add(QStringLiteral("list"), users);
    auto* games = new StandardListbox(&host.window);
    games->resize(200, 110);
    // The heading and its labels are set before open().
    games->setHasHeading(true);
    games->setHeaderLabels({QStringLiteral("Game"), QStringLiteral("Host")});
    games->open();
    games->addRow({QStringLiteral("Friday night"), QStringLiteral("Ann")});
    games->addRow({QStringLiteral("Rematch"), QStringLiteral("Cy")});
    sheet.add(QStringLiteral("list with header"), games);

    auto* across = new StateStoringScroller(Qt::Horizontal, &host.window);
    across->setRange(0, 100);
    across->setValue(26);
    across->resize(160, 16);
    sheet.add(QStringLiteral("scroller"), across);
    auto* upright = new StateStoringScroller(Qt::Vertical, &host.window);
    upright->setRange(0, 100);
    upright->resize(16, 100);
    sheet.add(QStringLiteral("upright scroller"), upright);
    sheet.save();
}
