#pragma once
// Opening a saved game from the desktop. The program started with one file
// argument treats it as the desktop's open-document request. A second launch
// with a file while the program runs hands the file to the running program
// over a local socket that only this user can reach, and exits; the running
// program answers it as a document opened while it runs.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

class DocumentServer : public QObject {
    Q_OBJECT
public:
    // Listens for later launches; each file they hand over goes to `opened`.
    DocumentServer(const QString& name, std::function<void(const QString& file)> opened, QObject* parent = nullptr);
    bool listening() const;

    // True when a running program took the file.
    static bool handOver(const QString& name, const QString& file);

    // The longest path accepted from the socket.
    static const int maxPathBytes = 4096;

private:
    QLocalServer* server;
    std::function<void(const QString& file)> opened;
};
