#include "app/App.h"

#include "core/StandardGlobals.h"

#include <QLabel>
#include <QScreen>

int main(int argc, char** argv) {
    App app(argc, argv);
    StandardGlobals::initializeStandardGlobals();

    // Stand-in until the start window exists: the black backdrop with a title.
    QLabel backdrop(QStringLiteral("Brimholt"));
    backdrop.setAlignment(Qt::AlignCenter);
    backdrop.setStyleSheet(QStringLiteral("background: black; color: #d8c890; font: bold 48pt 'Liberation Serif';"));
    backdrop.setWindowFlag(Qt::FramelessWindowHint);
    backdrop.setGeometry(app.primaryScreen()->geometry());
    backdrop.show();
    return app.exec();
}
