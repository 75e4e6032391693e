#include "support/TestSupport.h"

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

QString sourceResourcesFolder() { return QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources"); }
