/*
 * Small helpers the test programs share: bytes from a list of numbers, the source tree's resource
 * folder, a deep folder copy, a PNG damaged only in its pixel data, user folders private to the
 * process, and a scoped cap on file size that makes writes fail as they do on a full disk.
 */
#include "support/TestSupport.h"

#include "core/PictureResources.h"

#include <QtEndian>
#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

// The cast keeps each value's low eight bits, so 0xFF gives one byte and 256 gives a zero byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

QString sourceResourcesFolder() { return QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources"); }

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()) QDir().mkpath(target);
        else QFile::copy(path, target);
    }
}

QByteArray pngWithPixelsZeroed(QByteArray png) {
    // A PNG chunk is a four-byte big-endian length, the four-byte type, the data, then a CRC, so
    // the length sits four bytes before "IDAT"; with no IDAT, indexOf gives -1, at is -5 and the
    // file comes back untouched.
    const qsizetype at = png.indexOf("IDAT") - 4;
    if (at < 0) return png;
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    std::fill(png.begin() + at + 8, png.begin() + at + 8 + length, '\0');
    // The CRC covers the type and the zeroed data, length + 4 bytes from at + 4, and is written
    // straight after the data.
    qToBigEndian(PictureResources::pngChunkCrc(png.constData() + at + 4, qsizetype(length) + 4), png.data() + at + 8 + length);
    return png;
}

void isolateUserFolders() {
    // Static, so every call in the process reuses this one folder.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/brimholt-test-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(QString::fromUtf8(root + "/runtime"));
    QFile::setPermissions(QString::fromUtf8(root + "/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

DiskFull::DiskFull(long room) {
    // The kernel would otherwise end the process at the first write too many.
    oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    oldSoftLimit = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(room);
    setrlimit(RLIMIT_FSIZE, &limit);
}

DiskFull::~DiskFull() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(oldSoftLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The handler comes back only after the limit is lifted, so no write in between can end the
    // process.
    std::signal(SIGXFSZ, oldSignal);
}
