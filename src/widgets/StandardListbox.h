#pragma once
// The list of the system: rows of text cells in the content font, with an
// optional header row. Printable keys typed in quick succession select the
// first row that begins with them; Up on the first row and Down on the last
// wrap around; a click on a header sorts only when the owner allows it.
// oldSelection holds, while change() runs, the row selected before it.
#include "widgets/FontChanger.h"

#include <QTreeWidget>
#include <functional>
#include <optional>

class StandardListbox : public QTreeWidget, public FontChanger {
    Q_OBJECT
public:
    explicit StandardListbox(QWidget* parent = nullptr);

    // Opens the list if its window has not shown it yet; once only.
    void open();

    using QTreeWidget::setFont;
    void setFont() override;

    // The first row, from row 0, whose cell in the column equals the text
    // (letter case ignored); −1 when none does.
    int findIndex(const QString& text, int column) const;
    // Emits build(); the owner fills the rows.
    void buildList();
    // Selects the row whose first cell is the text; adds it to the selection
    // only where several rows may be selected and addToSelection is set.
    void selectItem(const QString& text, bool addToSelection);
    // Removes the row whose first cell is the text, if there is one.
    void deleteItem(const QString& text);

    // Rows and the header, for owners.
    void setHasHeading(bool heading);
    bool hasHeading() const { return !isHeaderHidden(); }
    void addRow(const QStringList& cells);
    int rowCount() const { return topLevelItemCount(); }
    QString cell(int row, int column) const;
    // The first selected row, −1 for none.
    int listIndex() const;
    // Makes the row the only selected one; −1 clears the selection.
    void setListIndex(int row);

    int oldSelection = -1;
    // The owner's key handler for the keys the list passes on: true when it
    // consumed the key.
    std::function<bool(const QString& key)> keyDown;
    // Asked when a header cell is clicked: true lets the sort go ahead.
    std::function<bool(int column)> sortColumn;

Q_SIGNALS:
    void opened();
    void change();
    void build();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void selectionChanged_();
    void headerClicked(int column);
    void typeAhead(const QString& key);

    QString keys;
    // The tick of the last key whose prefix found a row; none after a miss.
    std::optional<int64_t> lastHit;
    bool opened_ = false;
    Qt::SortOrder order = Qt::AscendingOrder;
    int sortedColumn = -1;
};
