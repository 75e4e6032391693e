#pragma once
// Opening a saved game from the desktop. The program started with one file
// argument treats it as the desktop's open-document request. A second launch
// while the program runs hands its file (or, without one, an empty line) to
// the running program over a local socket that only this user can reach, and
// exits; the running program answers a file as a document opened while it
// runs, and an empty line by coming to the front. A running program's socket
// is never taken over.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

class DocumentServer : public QObject {
    Q_OBJECT
public:
    // Listens for later launches, unless a running program already does: each
    // file they hand over goes to `opened`, each launch without one to
    // `activated`.
    DocumentServer(const QString& name, std::function<void(const QString& file)> opened,
                   std::function<void()> activated = {}, QObject* parent = nullptr);
    bool listening() const;

    // True when a running program took the file (empty: the launch).
    static bool handOver(const QString& name, const QString& file);

    // The longest path accepted from the socket.
    static const int maxPathBytes = 4096;

private:
    QLocalServer* server;
    std::function<void(const QString& file)> opened;
    std::function<void()> activated;
};
