/*
 * Parses the territories text file line by line into a TerritoryFile. Each keyword line either
 * opens a zone ("land" or "sea"), adds to the zone opened last, or adds to the board as a whole.
 * The helpers in the anonymous namespace turn words into numbers, powers, unit types, regions,
 * unit groups and labels, and each reports a fault through fail. Zones must come in ID order, so a
 * zone's place in the vector is its ID.
 */
#include "TerritoryFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <stdexcept>

namespace {

// Every parse fault ends here, so the caller gets one std::runtime_error naming the file line, and
// nothing is read past the first fault.
[[noreturn]] void fail(int line, const QString& what) {
    throw std::runtime_error(QStringLiteral("territories line %1: %2").arg(line).arg(what).toStdString());
}

double number(const QString& s, int line) {
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok) fail(line, "not a number: " + s);
    return v;
}

int power(const QString& s, int line) {
    // A power's place in this list is the owner number stored in ZoneSpec; the sea's 6 is set by
    // the sea keyword and is not named here.
    static const QStringList names = {"USSR", "Germany", "UK", "Japan", "USA", "neutral"};
    const int i = names.indexOf(s);
    if (i < 0) fail(line, "unknown power " + s);
    return i;
}

// "box lon1 lat1 lon2 lat2" or "poly lon lat lon lat ..."
GeoRegion region(const QStringList& words, int line) {
    GeoRegion r;
    // No words leave any true, so the region is the whole globe, as for a take line that gives
    // only country names.
    if (words.isEmpty()) return r;
    r.any = false;
    if (words[0] == "box") {
        if (words.size() != 5) fail(line, "a box has four numbers");
        const double x1 = number(words[1], line), y1 = number(words[2], line);
        const double x2 = number(words[3], line), y2 = number(words[4], line);
        r.polygon = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    } else if (words[0] == "poly") {
        // With the keyword counted, three pairs make seven words, and any valid count is odd.
        if (words.size() < 7 || words.size() % 2 != 1) fail(line, "a polygon needs three or more lon lat pairs");
        for (int i = 1; i < words.size(); i += 2)
            r.polygon.append({number(words[i], line), number(words[i + 1], line)});
    } else {
        fail(line, "expected box or poly");
    }
    return r;
}

int unitType(const QString& s, int line) {
    // A unit's place in this list is the type number kept in UnitGroup.type and written out with
    // the pieces: inf is 0, carrier 7, complex 9.
    static const QStringList names = {"inf", "tank", "fighter", "bomber", "sub", "transport",
                                      "battleship", "carrier", "aa", "complex"};
    const int i = names.indexOf(s);
    if (i < 0) fail(line, "unknown unit " + s);
    return i;
}

// "USA: 2 inf, tank, 1 carrier(2 fighter), transport(tank+inf), complex"
QVector<UnitGroup> units(const QString& text, int line) {
    const int colon = text.indexOf(':');
    if (colon < 0) fail(line, "units need 'POWER:'");
    const int owner = power(text.left(colon).trimmed(), line);
    QVector<UnitGroup> out;
    // An item is an optional count, a lower-case unit name and an optional cargo list in
    // parentheses. Cargo entries are joined with '+' because the text has already been split at
    // commas.
    static const QRegularExpression item(R"(^(\d+)?\s*([a-z]+)(?:\((.*)\))?$)");
    for (const QString& raw : text.mid(colon + 1).split(',', Qt::SkipEmptyParts)) {
        const auto m = item.match(raw.trimmed());
        if (!m.hasMatch()) fail(line, "bad unit " + raw);
        UnitGroup g;
        g.owner = owner;
        g.type = unitType(m.captured(2), line);
        const int n = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
        for (const QString& c : m.captured(3).split('+', Qt::SkipEmptyParts)) {
            const auto cm = item.match(c.trimmed());
            if (!cm.hasMatch()) fail(line, "bad cargo " + c);
            const int k = cm.captured(1).isEmpty() ? 1 : cm.captured(1).toInt();
            // Cargo entries follow the same pattern, so "2 fighter" appends the fighter type
            // twice.
            for (int i = 0; i < k; ++i) g.cargo.append(unitType(cm.captured(2), line));
        }
        if (g.type <= 1) { // one stack
            g.count = n;
            out.append(g);
        } else {
            // Every other unit becomes one group per piece, so "2 transport(tank+inf)" yields two
            // transports, each with cargo {1, 0}.
            for (int i = 0; i < n; ++i) out.append(g);
        }
    }
    return out;
}

MapLabel label(const QString& rest, int line) {
    // The last '@' is taken, so the label text may itself contain one; exactly two numbers must
    // follow it.
    const int at = rest.lastIndexOf('@');
    if (at < 0) fail(line, "a label needs '@ lon lat'");
    const QStringList p = rest.mid(at + 1).split(' ', Qt::SkipEmptyParts);
    if (p.size() != 2) fail(line, "a label needs '@ lon lat'");
    return {rest.left(at).trimmed(), {number(p[0], line), number(p[1], line)}};
}

} // namespace

TerritoryFile readTerritoryFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("cannot open " + path).toStdString());
    QTextStream in(&f);
    TerritoryFile out;
    // The zone opened last. A zone-bound keyword that comes before any land or sea line fails
    // because this is null.
    ZoneSpec* zone = nullptr;
    int n = 0;
    while (!in.atEnd()) {
        ++n;
        QString text = in.readLine();
        const int hash = text.indexOf('#');
        // '#' starts a comment anywhere on a line. A line left empty after trimming is skipped but
        // still counted.
        if (hash >= 0) text.truncate(hash);
        text = text.trimmed();
        if (text.isEmpty()) continue;
        const QStringList w = text.split(' ', Qt::SkipEmptyParts);
        const QString key = w[0];
        const QString rest = text.mid(key.size()).trimmed();
        if (key == "land" || key == "sea") {
            ZoneSpec z;
            z.id = int(number(w.value(1), n));
            // An ID other than the number of zones read so far fails, which keeps zones[i].id == i
            // for every i.
            if (z.id != out.zones.size()) fail(n, "zones must come in ID order");
            if (key == "land") {
                if (w.size() < 5) fail(n, "land ID OWNER IPC NAME");
                z.owner = power(w[2], n);
                z.ipc = int(number(w[3], n));
                // A name may span several words; they are joined back with single spaces.
                z.storedName = w.mid(4).join(' ');
            } else {
                if (w.size() < 3) fail(n, "sea ID NAME");
                z.owner = 6;
                z.storedName = w.mid(2).join(' ');
            }
            out.zones.append(z);
            // Taken after the append, because an append may move the vector's elements.
            zone = &out.zones.last();
        } else if (key == "take") {
            if (!zone || zone->isSea()) fail(n, "take belongs to a land zone");
            // Splits before the first space that is followed by "box " or "poly ": "France,
            // Belgium box 0 40 10 50" gives the countries France and Belgium and a box region.
            static const QRegularExpression split(R"(\s(?=(box|poly)\s))");
            const int cut = rest.indexOf(split);
            Take t;
            const QString names = cut < 0 ? rest : rest.left(cut);
            for (const QString& c : names.split(',', Qt::SkipEmptyParts)) t.countries.append(c.trimmed());
            if (cut >= 0) t.region = region(rest.mid(cut + 1).split(' ', Qt::SkipEmptyParts), n);
            zone->takes.append(t);
        } else if (key == "area") {
            if (!zone || !zone->isSea()) fail(n, "area belongs to a sea zone");
            zone->areas.append(region(w.mid(1), n));
        } else if (key == "dot") {
            if (!zone || w.size() != 3) fail(n, "dot LON LAT in a zone");
            zone->dots.append({number(w[1], n), number(w[2], n)});
        } else if (key == "units") {
            if (!zone) fail(n, "units belong to a zone");
            for (UnitGroup g : units(rest, n)) {
                g.zone = zone->id;
                zone->units.append(g);
            }
        } else if (key == "lake") {
            out.lakes.append(region(w.mid(1), n));
        } else if (key == "inland") {
            out.inland.append(region(w.mid(1), n));
        } else if (key == "ice") {
            out.ice.append(region(w.mid(1), n));
        } else if (key == "strait" || key == "cut") {
            // Both keywords take two zone IDs, which are not checked against the zones read.
            if (w.size() != 3) fail(n, key + " A B");
            (key == "strait" ? out.straits : out.cuts).append({int(number(w[1], n)), int(number(w[2], n))});
        } else if (key == "ocean") {
            out.oceanLabels.append(label(rest, n));
        } else if (key == "canal") {
            out.canalLabels.append(label(rest, n));
        } else {
            fail(n, "unknown keyword " + key);
        }
    }
    // This check runs after the last line, so its fault carries the file's last line number.
    if (out.oceanLabels.size() != 5 || out.canalLabels.size() != 2) fail(n, "five ocean and two canal labels");
    return out;
}
