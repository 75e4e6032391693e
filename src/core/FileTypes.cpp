#include "core/FileTypes.h"

bool DocumentType::matches(const QString& fileName) const {
    // The name must be longer than the extension, so a bare ".brhsg" matches nothing.
    return fileName.size() > extension.size() && fileName.endsWith(extension, Qt::CaseInsensitive);
}

namespace FileTypes {
const DocumentType& SavedGameFile() {
    // Function-local statics are made on first use, so callers share one instance of each type.
    static const DocumentType type(QStringLiteral("SavedGameFile"), QStringLiteral(".brhsg"));
    return type;
}
const DocumentType& UndoFile() {
    static const DocumentType type(QStringLiteral("UndoFile"), QStringLiteral(".brhun"));
    return type;
}
} // namespace FileTypes
