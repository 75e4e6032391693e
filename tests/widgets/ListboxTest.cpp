/*
 * Tests StandardListbox's key handling and lookups. This covers type-ahead over the first column,
 * arrow keys that wrap at the ends, and which keys reach the owner's keyDown. It also covers
 * case-blind whole-cell lookup and deletion, single selection, and header sorting gated by
 * sortColumn. ListFixture fills the rows and records each key that reaches keyDown. On each change
 * signal it records the old selection and the newly selected row, and it drives time through
 * WidgetKit's test tick counter.
 */
#include "widgets/StandardListbox.h"

#include "widgets/KeyCodes.h"
#include "widgets/WidgetTestSupport.h"

#include <QHeaderView>

namespace {
struct ListFixture {
    KitHooks hooks;
    StandardListbox list;
    QStringList ownerKeys;
    std::vector<std::pair<int, int>> changes; // oldSelection, selected row while change() runs
    explicit ListFixture(const QStringList& rows = {"Berlin", "Bern", "Rome"}) {
        for (const QString& r : rows) list.addRow({r});
        list.keyDown = [this](const QString& key) {
            ownerKeys << key;
            return false;
        };
        QObject::connect(&list, &StandardListbox::change, [this] { changes.push_back({list.oldSelection, list.listIndex()}); });
        list.open();
        // Ticks start at 1000, the first tick the type-ahead cases use.
        WidgetKit::setTicksForTesting(1000);
    }
    void type(const QString& letter, int64_t at) {
        WidgetKit::setTicksForTesting(at);
        // The Qt key comes from parsing the letter as a key sequence; text that does not parse is
        // sent with key 0 and only its text.
        sendKey(&list, QKeySequence(letter).isEmpty() ? 0 : QKeySequence(letter)[0].key(), letter);
    }
    QString selected() const { return list.cell(list.listIndex(), 0); }
};
} // namespace

TEST(StandardListbox, TypeAheadBuildsAPrefixWithinNinetyTicksOfTheLastHit) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, int64_t>> keys; // letter, tick
        QStringList selectedAfterEach;
        QStringList rows = {"Berlin", "Bern", "Rome"};
    };
    // A letter within 90 ticks of the previous one extends the prefix. "n" at 1190 is 90 after "r"
    // at 1100 and selects Bern, while "r" at 1091 is 91 after "b" and starts a new search. A
    // letter that matches nothing leaves the selection as it was, and the next letter searches
    // afresh. Matching ignores case, takes the first equal row and counts spaces.
    const Case cases[] = {
        {"one letter", {{"b", 1000}}, {"Berlin"}},
        {"b e r n", {{"b", 1000}, {"e", 1050}, {"r", 1100}, {"n", 1190}}, {"Berlin", "Berlin", "Berlin", "Bern"}},
        {"r after the window", {{"b", 1000}, {"r", 1091}}, {"Berlin", "Rome"}},
        {"a miss starts afresh", {{"b", 1000}, {"x", 1001}, {"r", 1002}}, {"Berlin", "Berlin", "Rome"}},
        {"the same letter twice", {{"b", 1000}, {"b", 1001}}, {"Berlin", "Berlin"}},
        {"upper case", {{"R", 1000}}, {"Rome"}},
        {"first of equal rows", {{"b", 1000}}, {"bob"}, {"bob", "Bob"}},
        {"space takes part", {{"a", 1000}, {" ", 1001}, {"b", 1002}}, {"a a", "a a", "a b"}, {"a a", "a b"}},
    };
    for (const Case& c : cases) {
        ListFixture f(c.rows);
        QStringList got;
        for (auto [letter, tick] : c.keys) {
            f.type(letter, tick);
            got << f.selected();
        }
        EXPECT_EQ(got, c.selectedAfterEach) << c.name;
        // Every type-ahead key is taken by the list, and none reaches the owner.
        EXPECT_TRUE(f.ownerKeys.isEmpty()) << c.name;
    }
}

TEST(StandardListbox, ArrowsWrapAtTheEndsAndOtherKeysGoToTheOwner) {
    struct Case {
        const char* name;
        int start;
        int qtKey;
        int selected;
        bool toOwner;
    };
    // Up on the first row and Down on the last wrap round inside the list. Down in the middle
    // reaches the owner, yet still moves to the next row. Up with nothing selected, Return,
    // Escape, Backspace, Delete and Tab all go to the owner.
    const Case cases[] = {
        {"up on the first", 0, Qt::Key_Up, 2, false},
        {"down on the last", 2, Qt::Key_Down, 0, false},
        {"down in the middle", 1, Qt::Key_Down, 2, true},
        {"up with none selected", -1, Qt::Key_Up, -1, true},
        {"return", 1, Qt::Key_Return, 1, true},
        {"escape", 1, Qt::Key_Escape, 1, true},
        {"backspace", 1, Qt::Key_Backspace, 1, true},
        {"delete", 1, Qt::Key_Delete, 1, true},
        {"tab", 1, Qt::Key_Tab, 1, true},
    };
    for (const Case& c : cases) {
        ListFixture f;
        f.list.setListIndex(c.start);
        f.changes.clear();
        sendKey(&f.list, c.qtKey);
        // -1 means the case does not check the selection.
        if (c.selected >= 0) {
            EXPECT_EQ(f.list.listIndex(), c.selected) << c.name;
        }
        EXPECT_EQ(f.ownerKeys.size(), c.toOwner ? 1 : 0) << c.name;
        if (!c.toOwner) {
            ASSERT_EQ(f.changes.size(), 1u) << c.name;
            // While change runs, oldSelection still holds the starting row and the new row is
            // selected; afterwards oldSelection holds the new row.
            EXPECT_EQ(f.changes[0], std::make_pair(c.start, c.selected)) << c.name;
            EXPECT_EQ(f.list.oldSelection, c.selected) << c.name;
        }
    }
}

TEST(StandardListbox, CommandKeysAndEmptyListsReachNoSearch) {
    ListFixture f;
    f.list.setListIndex(2);
    // With Control held, neither a letter nor an arrow searches or moves the selection, and
    // neither reaches the owner.
    sendKey(&f.list, Qt::Key_B, QStringLiteral("b"), Qt::ControlModifier);
    sendKey(&f.list, Qt::Key_Up, QString(), Qt::ControlModifier);
    EXPECT_EQ(f.list.listIndex(), 2);
    EXPECT_TRUE(f.ownerKeys.isEmpty());

    // An empty list passes both a letter and an arrow to the owner, the arrow as KeyCodes'
    // up-arrow code.
    ListFixture empty(QStringList{});
    sendKey(&empty.list, Qt::Key_B, QStringLiteral("b"));
    sendKey(&empty.list, Qt::Key_Up);
    EXPECT_EQ(empty.ownerKeys, (QStringList{QStringLiteral("b"), KeyCodes::keyOf(KeyCodes::upArrow)}));
}

TEST(StandardListbox, LooksUpWholeCellsIgnoringCase) {
    ListFixture f({"Ann", "Bob", "Cy", "Dee", "Eve", "Bob"});
    // findIndex matches whole cells, ignoring case. It returns the first of duplicate rows, and -1
    // for a prefix, an unknown text or an empty string.
    const std::tuple<QString, int, int> cases[] = {{"bob", 0, 1}, {"Bo", 0, -1}, {"Zed", 0, -1}, {"", 0, -1}};
    for (auto [text, column, row] : cases) EXPECT_EQ(f.list.findIndex(text, column), row) << qPrintable(text);
    ListFixture none(QStringList{});
    EXPECT_EQ(none.list.findIndex(QStringLiteral("Ann"), 0), -1);

    // Deleting an absent item changes nothing, and deletion also ignores case.
    f.list.deleteItem(QStringLiteral("Zed"));
    EXPECT_EQ(f.list.rowCount(), 6);
    f.list.deleteItem(QStringLiteral("cy"));
    EXPECT_EQ(f.list.rowCount(), 5);
    f.list.selectItem(QStringLiteral("Ann"), false);
    // The flag does not allow a second selected row, so Eve replaces Ann.
    f.list.selectItem(QStringLiteral("Eve"), true); // one row at a time: replaces
    EXPECT_EQ(f.list.selectedItems().size(), 1);
    EXPECT_EQ(f.selected(), QStringLiteral("Eve"));
}

TEST(StandardListbox, HeaderClickSortsOnlyWhenTheOwnerAllows) {
    ListFixture f({"Rome", "Berlin"});
    f.list.setHasHeading(true);
    f.list.setHeaderLabels({QStringLiteral("Game")});
    // sectionClicked is emitted by hand to stand for a header click. With no sortColumn set, the
    // order and the sort indicator stay as they were.
    f.list.header()->sectionClicked(0);
    EXPECT_EQ(f.list.cell(0, 0), QStringLiteral("Rome"));
    EXPECT_FALSE(f.list.header()->isSortIndicatorShown());
    // Once sortColumn returns true, the click sorts ascending, and the next click on the same
    // column reverses the order.
    f.list.sortColumn = [](int) { return true; };
    f.list.header()->sectionClicked(0);
    EXPECT_EQ(f.list.cell(0, 0), QStringLiteral("Berlin"));
    f.list.header()->sectionClicked(0);
    EXPECT_EQ(f.list.cell(0, 0), QStringLiteral("Rome")) << "a second click turns the order round";
}
