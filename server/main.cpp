// brimholt-server: the games server that copies of Brimholt meet through.
//   brimholt-server [--address ADDRESS] [--port PORT] [--max-output BYTES]
// It listens on every address, port 1844, unless told otherwise, prints
// "listening on ADDRESS port PORT" and logs one line per connection event.
#include "GamesServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brimholt-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The games server for Brimholt."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("The address to listen on (all)."),
                                     QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The TCP port (1844; 0 any free one)."),
                                  QStringLiteral("port"));
    const QCommandLineOption maxOutput(QStringLiteral("max-output"),
                                       QStringLiteral("Bytes waiting for a client before it is dropped."),
                                       QStringLiteral("bytes"));
    parser.addOptions({address, port, maxOutput});
    parser.process(app);

    QTextStream err(stderr);
    ServerSettings settings;
    if (parser.isSet(address) && !settings.address.setAddress(parser.value(address))) {
        err << "brimholt-server: not an address: " << parser.value(address) << Qt::endl;
        return 2;
    }
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value > 65535) {
            err << "brimholt-server: not a port: " << parser.value(port) << Qt::endl;
            return 2;
        }
        settings.port = uint16_t(value);
    }
    if (parser.isSet(maxOutput)) {
        bool ok = false;
        const qlonglong value = parser.value(maxOutput).toLongLong(&ok);
        if (!ok || value < 1024) {
            err << "brimholt-server: not a byte count of 1024 or more: " << parser.value(maxOutput) << Qt::endl;
            return 2;
        }
        settings.maxOutput = value;
    }
    GamesServer server(settings);
    if (!server.listen()) {
        err << "brimholt-server: cannot listen: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "listening on " << settings.address.toString() << " port " << server.port() << Qt::endl;
    return app.exec();
}
