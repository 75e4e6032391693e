#include "app/DocumentServer.h"

#include "app/App.h"
#include "app/WindowList.h"
#include "app/gameAlert.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DocumentServer, ASecondLaunchHandsItsFileToTheRunningProgram) {
    const QString name = QStringLiteral("brimholt-test-%1").arg(QCoreApplication::applicationPid());
    QStringList opened;
    DocumentServer server(name, [&](const QString& file) { opened.append(file); });
    ASSERT_TRUE(server.listening());
    EXPECT_FALSE(DocumentServer::handOver(name + "-nobody", "/tmp/a.brhsg")) << "no program runs there";
    ASSERT_TRUE(DocumentServer::handOver(name, "/tmp/My Game.brhsg"));
    QElapsedTimer clock;
    clock.start();
    while (opened.isEmpty() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(opened, QStringList{"/tmp/My Game.brhsg"});
}

TEST(DocumentServer, AFileOpenedWhileOtherWindowsAreOpenIsRefused) {
    WindowList::instance().clear();
    QWidget backdrop, start;
    WindowList::instance().show(&backdrop);
    WindowList::instance().show(&start);
    QString message;
    gameAlert::modalHook = [&](gameAlert& alert) {
        message = alert.messageField->text();
        alert.okButton->press();
    };
    App::instance()->eventOpenDocument(QStringLiteral("/tmp/nothing-read.brhsg"));
    gameAlert::modalHook = nullptr;
    EXPECT_EQ(message, "You cannot open saved game files from the finder while Brimholt is already running.");
    WindowList::instance().clear();
}
