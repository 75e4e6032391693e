/*
 * A flat, single-selection list of text rows built on a tree widget with no expansion. On first
 * show, open() applies the content font, records the selected row in oldSelection, then emits
 * opened(). Each selection change emits change() before oldSelection moves on, so handlers can
 * compare the old and new rows. Keys go through keyPressEvent: Command chords are swallowed, Up
 * and Down wrap at the ends, control keys and Delete go to keyDown or Qt, and printable keys feed
 * the type-ahead search over the first column. A header click sorts only when sortColumn approves.
 */
#include "widgets/StandardListbox.h"

#include "widgets/KeyCodes.h"
#include "widgets/WidgetKit.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {
// Keys typed within this many ticks of the last key that found a row add to
// the prefix.
constexpr int typeAheadTicks = 90;
} // namespace

StandardListbox::StandardListbox(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Automatic sorting stays off, so rows keep the order they were added in until an approved
    // header click sorts them.
    setSortingEnabled(false);
    // Owners size the columns to the list; a cell too long is cut, as in every list of ours.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHeaderHidden(true);
    // Header clicks are wired even while the header is hidden; headerClicked ignores them until
    // setHasHeading(true).
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    // Selection changes go through selectionChanged_ so that oldSelection stays in step.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &StandardListbox::selectionChanged_);
    connect(header(), &QHeaderView::sectionClicked, this, &StandardListbox::headerClicked);
}

void StandardListbox::open() {
    if (opened_) return;
    opened_ = true;
    setFont();
    // oldSelection is taken before opened() runs, so the owner's handler reads the current row
    // there.
    oldSelection = listIndex();
    Q_EMIT opened();
}

void StandardListbox::showEvent(QShowEvent* event) {
    open();
    QTreeWidget::showEvent(event);
}

void StandardListbox::setFont() { AppFonts::applyFamily(this, AppFonts::contentFont); }

void StandardListbox::setHasHeading(bool heading) { setHeaderHidden(!heading); }

void StandardListbox::addRow(const QStringList& cells) {
    // Columns only grow: a 3-cell row added to a 2-column list makes it 3 columns, while a 1-cell
    // row leaves 2.
    if (columnCount() < cells.size()) setColumnCount(static_cast<int>(cells.size()));
    addTopLevelItem(new QTreeWidgetItem(cells));
}

QString StandardListbox::cell(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    // A row out of range has no item and reads as an empty string.
    return item ? item->text(column) : QString();
}

// Every selected index counts, one per column of a selected row; the smallest row wins, so rows 4
// and 2 selected give 2, and nothing selected gives −1.
int StandardListbox::listIndex() const {
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

void StandardListbox::setListIndex(int row) {
    // Any row outside 0..rowCount()−1, −1 included, clears the selection instead.
    if (row < 0 || row >= rowCount()) return clearSelection();
    const QModelIndex index = model()->index(row, 0);
    // The row becomes current and the only selection; if that changes the selection, change()
    // follows.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

int StandardListbox::findIndex(const QString& text, int column) const {
    // Matches the whole cell, not a prefix; with duplicates the lowest row is found.
    for (int row = 0; row < rowCount(); ++row)
        if (cell(row, column).compare(text, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

void StandardListbox::buildList() { Q_EMIT build(); }

void StandardListbox::selectItem(const QString& text, bool addToSelection) {
    const int row = findIndex(text, 0);
    if (row < 0) return;
    // In single selection, addToSelection is ignored and the row replaces the selection.
    if (addToSelection && selectionMode() != QAbstractItemView::SingleSelection) {
        selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else {
        setListIndex(row);
    }
}

void StandardListbox::deleteItem(const QString& text) {
    const int row = findIndex(text, 0);
    // takeTopLevelItem hands the item back to the caller, so it is deleted here; only the first
    // matching row goes.
    if (row >= 0) delete takeTopLevelItem(row);
}

void StandardListbox::selectionChanged_() {
    // change() runs while oldSelection still holds the previous row; only afterwards does it take
    // the new one.
    Q_EMIT change();
    oldSelection = listIndex();
}

void StandardListbox::headerClicked(int column) {
    if (!hasHeading()) return;
    // Without a sortColumn handler no click sorts. Trace: the first click on column 1 sorts
    // ascending, the next descending, the next ascending again; a click on column 2 starts
    // ascending.
    if (sortColumn && sortColumn(column)) {
        // A second click on the same column turns the order round.
        order = column == sortedColumn && order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        sortedColumn = column;
        sortItems(column, order);
        header()->setSortIndicatorShown(true);
        header()->setSortIndicator(column, order);
    } else {
        // A refused click forgets the sorted column, so the next approved click on any column
        // starts ascending.
        sortedColumn = -1;
        header()->setSortIndicatorShown(false);
    }
}

void StandardListbox::keyPressEvent(QKeyEvent* event) {
    // A Command chord is consumed here, and neither the owner nor Qt sees it.
    if (KeyCodes::commandHeld(event->modifiers())) return event->accept();
    const QString key = KeyCodes::keyString(event);
    if (key.isEmpty()) return QTreeWidget::keyPressEvent(event);
    const char16_t code = KeyCodes::codeOf(key);
    const int rows = rowCount(), selected = listIndex();
    // Wraps the ends: with 5 rows, Up on row 0 selects row 4, and Down on row 4 selects row 0.
    if (rows > 0 && selected == 0 && code == KeyCodes::upArrow) {
        setListIndex(rows - 1);
        return event->accept();
    }
    if (rows > 0 && selected == rows - 1 && code == KeyCodes::downArrow) {
        setListIndex(0);
        return event->accept();
    }
    // Type-ahead takes only other keys, and only on a non-empty list; these go to the owner's
    // keyDown first, then to Qt.
    if (code < KeyCodes::space || code == KeyCodes::deleteKey || rows == 0) {
        if (keyDown && keyDown(key)) return event->accept();
        return QTreeWidget::keyPressEvent(event);
    }
    typeAhead(key);
    event->accept();
}

void StandardListbox::typeAhead(const QString& key) {
    const int64_t now = WidgetKit::ticks();
    // At 60 ticks a second, 90 ticks is 1.5 s. If "b" finds "Bravo" at tick 100, an "r" at tick
    // 150 searches "br", but at tick 200 it starts over with "r".
    keys = lastHit && now - *lastHit <= typeAheadTicks ? keys + key : key;
    for (int row = 0; row < rowCount(); ++row) {
        if (cell(row, 0).startsWith(keys, Qt::CaseInsensitive)) {
            setListIndex(row);
            // Only a hit moves lastHit, so the window counts from the last key that found a row.
            lastHit = now;
            return;
        }
    }
    lastHit.reset();
}
