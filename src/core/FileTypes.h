#pragma once
// The two kinds of document the program writes: saved games (also used for
// automatic saves) and undo snapshots. Files are told apart by extension.
#include <QString>

class DocumentType {
public:
    DocumentType(QString name, QString extension) : name(std::move(name)), extension(std::move(extension)) {}
    // True when the file name carries this type's extension.
    bool matches(const QString& fileName) const;

    const QString name;
    const QString extension; // with its dot
};

namespace FileTypes {
const DocumentType& SavedGameFile(); // ".brhsg"
const DocumentType& UndoFile();      // ".brhun"
} // namespace FileTypes
