// A user is dropped only for what it does not read itself: one that keeps
// above the floor through a small receive window, its window shut most of
// the time by what it is sent, is kept however long that goes on, by the
// server's rules and by the system's own timeouts alike.
#include "GamesServer.h"
#include "RelayPolicy.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

namespace {

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

} // namespace

TEST(GamesServerWindows, AReaderAboveTheFloorThroughASmallWindowIsNeverDropped) {
    // A reader takes 40 KiB a second, a little above the floor, 8 KiB at a
    // time, through a receive buffer of 8, 16 or 32 KiB, while two others
    // send it relays of 200 bytes as fast as the server takes them: its
    // window is shut most of the time and opens as it reads. It is never
    // judged slow nor dropped. The cases run at once, each on a server of
    // its own, for a few seconds; with BRIMHOLT_SERVER_LOAD well past the
    // time the server gives a peer that acknowledges nothing
    // (RelayPolicy::silentMs).
    constexpr qint64 reads = 40 * 1024;
    const int buffers[] = {8 * 1024, 16 * 1024, 32 * 1024};
    struct Run {
        QTemporaryDir dir;
        QString logFile = dir.filePath(QStringLiteral("server.log"));
        std::unique_ptr<LoopbackServer> server;
        std::unique_ptr<PacedUser> reader;
        std::unique_ptr<LargeRelays> flood;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (int buffer : buffers) {
        auto& run = *runs.emplace_back(std::make_unique<Run>());
        run.server = std::make_unique<LoopbackServer>(QStringList(), 0, run.logFile);
        ASSERT_TRUE(run.server->running()) << buffer;
        PacedUser::Reading smallWindow;
        smallWindow.receiveBuffer = buffer;
        smallWindow.step = 8 * 1024;
        run.reader = std::make_unique<PacedUser>(run.server->port, "Reader", reads, smallWindow);
        ASSERT_FALSE(run.reader->serverID().isEmpty()) << buffer;
        run.flood = std::make_unique<LargeRelays>(run.server->port, QList<QByteArray>(2, run.reader->serverID()), 200);
    }
    const int runMs = fullScale() ? int(2 * RelayPolicy::silentMs) : 4000;
    waitFor([] { return false; }, runMs);
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = *runs[i];
        run.flood.reset();
        QFile file(run.logFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << buffers[i];
        QByteArrayList lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("connection " + run.reader->serverID() + ": ") && !line.contains(": opened from ") &&
                !line.contains(": logged in as "))
                lines << line;
        std::cout << buffers[i] / 1024 << " KiB of window: read " << run.reader->bytesReceived() / 1024 << " KiB and "
                  << (run.reader->closed() ? "was dropped" : "stayed") << "\n";
        for (const QByteArray& line : lines) std::cout << "  " << line.constData() << "\n";
        EXPECT_FALSE(run.reader->closed()) << buffers[i];
        EXPECT_FALSE(lines.join('\n').contains(": reads too slowly")) << buffers[i];
    }
}
