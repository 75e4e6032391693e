// Draws every widget of the kit in every state. With BRIMHOLT_WIDGET_GALLERY
// set to a folder, one PNG per widget goes there, each state in its own cell
// with its name, so the looks can be checked by eye.
#include "widgets/CustomButton.h"
#include "widgets/DottedLabel.h"

#include "widgets/WidgetTestSupport.h"

#include <QDir>
#include <QPainter>
#include <functional>
#include <vector>

namespace {

struct State {
    QString name;
    QImage image;
};

// The states of one widget laid out in a row of cells on the window grey.
class Sheet {
public:
    explicit Sheet(QString name) : name(std::move(name)) {}
    void add(const QString& state, QWidget* widget) { states.push_back({state, picture(widget)}); }
    void add(const QString& state, const QImage& image) { states.push_back({state, image}); }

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
            x += std::max(s.image.width(), 90) + 8;
        }
        return sheet;
    }

    void save() const {
        const QImage sheet = compose();
        EXPECT_FALSE(sheet.isNull()) << qPrintable(name);
        const QString folder = qEnvironmentVariable("BRIMHOLT_WIDGET_GALLERY");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        EXPECT_TRUE(sheet.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << qPrintable(name);
    }

private:
    QString name;
    std::vector<State> states;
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
    sheet.add(QStringLiteral("hover"), make([](CustomButton& b) { b.mouseOver = true; }));
    sheet.add(QStringLiteral("held"), make([](CustomButton& b) { pressAt(&b, {5, 5}); }));
    sheet.add(QStringLiteral("held, out"), make([](CustomButton& b) {
        pressAt(&b, {5, 5});
        dragTo(&b, {200, 5});
    }));
    sheet.add(QStringLiteral("current"), make([](CustomButton& b) { b.setAsCurrent(); }));
    sheet.add(QStringLiteral("disabled"), make([](CustomButton& b) { b.disable(); }));
    sheet.add(QStringLiteral("too long"), make([](CustomButton& b) { b.caption = QStringLiteral("Non-Combat Movement"); }));
    sheet.save();
}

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
        auto* dotted = new DottedLabel;
        dotted->resize(130, 20);
        dotted->open();
        dotted->setFont(AppFonts::font(AppFonts::labelFont, 12));
        dotted->setText(name);
        sheet.add(QStringLiteral("dotted"), dotted);
    }
    sheet.save();
}
