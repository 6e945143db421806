/*
 * Turns the QR codes found in pictures into design records and, where that fails, into a reason
 * the player can read. CollectDesignParts makes each readable symbol a part, then AssembleDesign
 * or ReadAllDesignPictures groups linked parts by set size and parity, joins them in order and has
 * the record checked. The first picture that failed is remembered on the way, and explainedFailure
 * weighs it against the outcome of the assembly. A result carries English detail, while
 * DesignReadErrorText builds the Japanese text from its failure kind and part numbers. The same
 * path runs backwards as a test: CheckSheetReadsBack reads a finished sheet and compares it with
 * its design.
 */
#include "design/uReadDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

#include "qr/decode/uQRSymbolFinder.h"
#include "design/uTobiMoriQRRead.h"

namespace {

// Null until SetSheetSeam installs a function; SheetCheckError then runs it on the sheet before
// the sheet is read back.
void (*sheetSeam)(QImage&) = nullptr;

// Finder patterns enough for a symbol, none of them in an upright one.
constexpr int TurnedFinders = 3;

// Takes the numbers as they are to be shown, so callers add 1 to a zero-based index first. An
// empty list gives an empty string, which japaneseError relies on: it builds the list before it
// looks at the failure kind.
QString partList(const QList<int>& parts)
{
    QStringList s;
    for (const int p : parts)
        s += QString::number(p);
    return s.join(QStringLiteral(", "));
}

// "3", "2 and 4", "1, 2, 3 and 4": part numbers in an English sentence.
QString partWords(const QList<int>& parts)
{
    // One number has nothing to be joined to, and for an empty list the line below would ask for
    // the first -1 elements.
    if (parts.size() < 2)
        return partList(parts);
    return partList(parts.first(parts.size() - 1)) + QStringLiteral(" and ") + QString::number(parts.last());
}

// Why the decoder gave a symbol up, in words.
QString UnreadableReason(const QString& error)
{
    // The reason is picked by a piece of the decoder's message, the first match winning. A message
    // with none of these pieces is quoted as it is, so a change of wording in the decoder ends
    // there.
    if (error.contains(QLatin1String("Error Correction")))
        return QStringLiteral("more of it is misread than error correction can repair");
    if (error.contains(QLatin1String("Format Info")))
        return QStringLiteral("its format information cannot be read");
    if (error.contains(QLatin1String("Version")))
        return QStringLiteral("its version information cannot be read");
    return QStringLiteral("the decoder reports \"%1\"").arg(error);
}

// Fills just the kind and the English detail. Callers that know which parts are concerned add
// parts and partCount afterwards.
TDesignRead failed(TDesignReadFailure why, const QString& detail)
{
    TDesignRead r;
    r.failure = why;
    r.detail = detail;
    return r;
}

// The set a structured-append part belongs to: its size and parity.
using TSetKey = std::pair<int, int>;

// Every part of a set, in order, joined into one record: refused when a
// part holds text, when the data fail the set's parity or when they are not
// a PRO design's size.
TDesignRead joinParts(const std::map<int, const TDesignPart*>& byIndex, int count, int setParity)
{
    // The map runs in ascending index, so the bytes join in part order however the pictures were
    // given. assembleSet has already made sure that no index from 0 to count - 1 is absent.
    std::vector<std::uint8_t> joined;
    for (const auto& [index, part] : byIndex) {
        if (!part->bytesOnly)
            return failed(TDesignReadFailure::NotDesign,
                          QStringLiteral("part %1 of %2 holds text, not design data").arg(index + 1).arg(count));
        joined.insert(joined.end(), part->bytes.begin(), part->bytes.end());
    }
    // ISO/IEC 18004, Structured append: the parity is the XOR of every data
    // byte of the whole set; parts of another set with the same header give
    // themselves away here.
    std::uint8_t parity = 0;
    // For bytes 0x12, 0x34 and 0x56 the parity goes 0x12, 0x26, 0x70, and the set passes if its
    // header says 0x70. XOR does not depend on order, so this finds foreign data but not parts in
    // the wrong order.
    for (const std::uint8_t b : joined)
        parity ^= b;
    if (parity != setParity)
        return failed(TDesignReadFailure::PartsMismatch,
                      QStringLiteral("the parts do not make one set: their data fail the set's parity check"));
    // The length must be settled before the copy below, which writes as many bytes into the record
    // as were joined.
    if (static_cast<int>(joined.size()) != MoriSize)
        return failed(TDesignReadFailure::NotDesign,
                      QStringLiteral("the linked codes hold %1 bytes; a PRO design has %2")
                          .arg(joined.size())
                          .arg(MoriSize));
    // A default TDesignRead counts as ok, so filling size and record is enough for success. The
    // contents are still unchecked; callers pass the result to CheckDesignRecord.
    TDesignRead r;
    r.size = MoriSize;
    std::copy(joined.begin(), joined.end(), r.record.begin());
    return r;
}

// Needs at least one part, and parts of equal count and parity: the callers group by TSetKey, so
// the first part speaks for the set. Faults are reported in a fixed order, foreign parts before
// missing ones before repeated ones, and the data are joined only when there are none.
TDesignRead assembleSet(const std::vector<const TDesignPart*>& set)
{
    const int count = set.front()->seqCount;
    std::map<int, const TDesignPart*> byIndex;
    QList<int> repeated, foreign;
    QString firstClash;
    for (const TDesignPart* p : set) {
        // Indexes start at 0, so a set of 4 takes 0 to 3; an index of 5 is reported as part 6.
        if (p->seqIndex >= count) {
            foreign += p->seqIndex + 1;
            continue;
        }
        // The same part twice (overlapping pictures, one sheet given twice)
        // is one part; only two different parts of one number are a fault.
        const auto [at, fresh] = byIndex.emplace(p->seqIndex, p);
        // When the number is already there, emplace keeps the earlier part and at points to it, so
        // a newcomer is compared with the first one seen. The contains test keeps a number from
        // being listed twice when a third copy differs too.
        if (!fresh && at->second->bytes != p->bytes && !repeated.contains(p->seqIndex + 1)) {
            repeated += p->seqIndex + 1;
            // Only the first clash names its pictures. Both names go into one arg call, which
            // fills the two markers in one pass, so a "%2" inside the first name is not taken for
            // a marker.
            if (firstClash.isEmpty())
                firstClash = QStringLiteral(" (in \"%1\" and \"%2\")").arg(at->second->source, p->source);
        }
    }
    if (!foreign.isEmpty()) {
        TDesignRead r = failed(TDesignReadFailure::PartsMismatch,
                               QStringLiteral("part %1 cannot belong to a set of %2").arg(partList(foreign)).arg(count));
        r.parts = foreign;
        r.partCount = count;
        return r;
    }
    // With indexes 0 and 2 present in a set of 4, the loop collects 2 and 4, and the detail reads
    // "parts 2 and 4 of 4 are missing".
    QList<int> missing;
    for (int i = 0; i < count; ++i)
        if (!byIndex.count(i))
            missing += i + 1;
    if (!missing.isEmpty()) {
        TDesignRead r = failed(TDesignReadFailure::PartsMissing,
                               QStringLiteral("part %1 of %2 is missing").arg(partList(missing)).arg(count));
        if (missing.size() > 1)
            r.detail = QStringLiteral("parts %1 of %2 are missing").arg(partWords(missing)).arg(count);
        // These are more than text for the player: explainedFailure compares the number of missing
        // parts with the number of codes seen but not read.
        r.parts = missing;
        r.partCount = count;
        return r;
    }
    if (!repeated.isEmpty()) {
        // Clashes were noted in the order the pictures brought them; the missing numbers above
        // needed no sorting, as their loop counts upwards.
        std::sort(repeated.begin(), repeated.end());
        TDesignRead r = failed(TDesignReadFailure::PartsRepeated,
                               repeated.size() == 1
                                   ? QStringLiteral("part %1 of %2 is given more than once, with different data%3")
                                         .arg(repeated.front())
                                         .arg(count)
                                         .arg(firstClash)
                                   : QStringLiteral("parts %1 of %2 are given more than once, with different data")
                                         .arg(partWords(repeated))
                                         .arg(count));
        r.parts = repeated;
        r.partCount = count;
        return r;
    }

    return joinParts(byIndex, count, set.front()->seqParity);
}

// What a read that failed as r tells the player, given the first failure
// of a picture (firstFailure) and whether any part was read at all.
TDesignRead explainedFailure(TDesignRead r, TDesignRead firstFailure, bool noParts)
{
    // Parts missing from a set while as many codes were seen but not read:
    // those are the missing parts, there but unreadable.
    if (r.failure == TDesignReadFailure::PartsMissing && firstFailure.failure == TDesignReadFailure::Unreadable &&
        firstFailure.partCount == r.parts.size()) {
        // A set of 4 lacking parts 2 and 3, with two unread codes in the first failed picture,
        // gives "parts 2, 3 of 4 are there but cannot be read". The counts can match because
        // CollectDesignParts stores the number of unread codes when the same picture also held
        // readable ones.
        TDesignRead named = failed(TDesignReadFailure::Unreadable,
                                   QStringLiteral("%1 of %2 %3 there but cannot be read (%4)")
                                       .arg(r.parts.size() == 1 ? QStringLiteral("part %1").arg(partList(r.parts))
                                                                : QStringLiteral("parts %1").arg(partList(r.parts)))
                                       .arg(r.partCount)
                                       .arg(r.parts.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                                       .arg(firstFailure.detail));
        // From here partCount means the size of the set again, no longer the number of unread
        // codes that firstFailure carried.
        named.parts = r.parts;
        named.partCount = r.partCount;
        return named;
    }
    // A picture without a readable code matters most when the design is
    // incomplete or absent: say which picture it was.
    if (!r.ok() && !firstFailure.ok() && (noParts || r.failure == TDesignReadFailure::PartsMissing))
        return firstFailure;
    // A successful read comes out here unchanged, even if some picture failed. So do failures that
    // the parts explain by themselves, such as repeated parts.
    return r;
}

}  // namespace

// A code is valid with a low digit of 0 to 8 under any high digit, or with a low digit of 15 under
// a high digit of 0 to 14. So 0x28 and 0xEF pass, 0x29 and 0xFF do not, and 144 + 15 = 159 codes
// are valid in total.
bool MoriColorCodeValid(int code)
{
    // The range has to be tested before the digits are taken apart: -8 & 15 is 8, which would pass
    // as a low digit.
    if (code < 0 || code > 255)
        return false;
    const int low = code & 15;
    return low <= 8 || (low == 15 && (code >> 4) < 15);
}

// The type is tested before it indexes DesignKinds, so a number outside the known kinds gives the
// fallback name instead of a read past the table.
QString DesignKindName(int dsnType)
{
    // The names are marked for translation where the kinds are listed.
    return QCoreApplication::translate("ReadDesign", DesignKindValid(dsnType)
                                                         ? DesignKinds[static_cast<std::size_t>(dsnType)].Name
                                                         : QT_TRANSLATE_NOOP("ReadDesign", "不明"));
}

// Adds to parts, so it can be called for one picture after another. A failure already set on entry
// is left alone, though the picture's readable codes are still added.
void CollectDesignParts(const TQRFindResult& found, const QString& source, std::vector<TDesignPart>& parts,
                        TDesignRead& failure)
{
    int taken = 0, unreadableCount = 0;
    QString unreadable;
    for (const TQRSymbolRead& s : found.symbols) {
        if (!s.ok()) {
            // The reason of the first unread code stands for the picture; later ones are merely
            // counted.
            if (unreadable.isEmpty())
                unreadable = UnreadableReason(s.error);
            ++unreadableCount;
            continue;
        }
        parts.push_back({source, s.seqIndex, s.seqCount, s.seqParity, s.bytesOnly, s.bytes});
        ++taken;
    }
    if (!failure.ok())
        return;
    // A code seen but not read beside readable ones is kept as this
    // picture's failure: when the set turns out incomplete, it names the
    // part that is there but could not be read.
    if (taken > 0) {
        // This failure does not spoil the read: if the readable parts make a whole design,
        // explainedFailure drops it.
        if (unreadableCount > 0) {
            failure = failed(TDesignReadFailure::Unreadable,
                             QStringLiteral("a QR code in \"%1\" cannot be read: %2").arg(source, unreadable));
            failure.partCount = unreadableCount;  // codes seen unread, until the set names them
        }
        return;
    }
    // With no readable code, the first cause that applies is given. A search that was cut short
    // comes first, since it cannot tell whether the picture holds a code it did not reach.
    if (found.exhausted)
        failure = failed(TDesignReadFailure::TooBusy,
                         QStringLiteral("\"%1\" holds too many patterns like those of QR codes to search them all; "
                                        "use a picture of the QR codes alone")
                             .arg(source));
    else if (!unreadable.isEmpty())
        failure = failed(TDesignReadFailure::Unreadable,
                         QStringLiteral("the QR code in \"%1\" cannot be read: %2").arg(source, unreadable));
    else if (found.strayFinders >= TurnedFinders)
        failure = failed(TDesignReadFailure::Turned,
                         QStringLiteral("\"%1\" shows the corner marks of a QR code, but no code could be made out "
                                        "from them (cut off, folded or too distorted)")
                             .arg(source));
    else
        failure = failed(TDesignReadFailure::NoSymbol, QStringLiteral("no QR code found in \"%1\"").arg(source));
}

// Expects the parts to make exactly one design. It works with pointers into parts, so the vector
// must stay unchanged during the call; the result holds its own copy of the bytes.
TDesignRead AssembleDesign(const std::vector<TDesignPart>& parts)
{
    std::vector<const TDesignPart*> singles;
    std::map<TSetKey, std::vector<const TDesignPart*>> sets;
    // A negative index marks a symbol that stands alone, outside any linked set.
    for (const TDesignPart& p : parts) {
        if (p.seqIndex < 0)
            singles.push_back(&p);
        else
            sets[{p.seqCount, p.seqParity}].push_back(&p);
    }
    // Past this test there is at least one part, so when no set exists singles cannot be empty.
    // The use of singles.front() near the end depends on that.
    if (parts.empty())
        return failed(TDesignReadFailure::NoSymbol, QStringLiteral("no QR code found"));

    // Plain designs: one symbol of exactly the plain record.
    std::vector<const TDesignPart*> plain;
    // Single codes that hold text or have another length are passed over here; they matter again
    // only if no design and no set is found.
    for (const TDesignPart* p : singles)
        if (p->bytesOnly && static_cast<int>(p->bytes.size()) == MoriPlainSize)
            plain.push_back(p);
    // A set counts as a design when all its parts are there.
    std::vector<TDesignRead> whole, partial;
    for (const auto& [key, set] : sets) {
        TDesignRead r = assembleSet(set);
        (r.ok() ? whole : partial).push_back(std::move(r));
    }
    // The same plain symbol twice (two pictures of one design) is one design.
    std::vector<const TDesignPart*> distinctPlain;
    for (const TDesignPart* p : plain)
        if (std::none_of(distinctPlain.begin(), distinctPlain.end(),
                         [p](const TDesignPart* q) { return q->bytes == p->bytes; }))
            distinctPlain.push_back(p);

    // Two pictures of one plain code count as 1; a complete linked set beside them makes 2, and
    // the read is refused.
    const std::size_t designs = distinctPlain.size() + whole.size();
    if (designs > 1)
        return failed(TDesignReadFailure::SeveralDesigns,
                      QStringLiteral("the pictures hold %1 designs; read them one at a time").arg(designs));
    // One whole design is not enough if a broken set lies beside it. A plain code with an
    // incomplete set falls through to that set's failure, and a whole set with a broken one to the
    // failure for different sets.
    if (designs == 1 && partial.empty()) {
        TDesignRead r;
        if (!whole.empty()) {
            r = std::move(whole.front());
        } else {
            r.size = MoriPlainSize;
            std::copy(distinctPlain.front()->bytes.begin(), distinctPlain.front()->bytes.end(), r.record.begin());
        }
        // This can still turn the result into a failure, so a design that was put together
        // completely is not yet a successful read.
        CheckDesignRecord(r);
        return r;
    }
    if (sets.size() > 1)
        return failed(TDesignReadFailure::PartsMismatch,
                      QStringLiteral("the linked codes belong to %1 different sets").arg(sets.size()));
    // At most one set is left at this point, so the first entry is that set's own failure.
    if (!partial.empty())
        return std::move(partial.front());
    // Readable codes, but none holds a design.
    const TDesignPart& p = *singles.front();
    if (!p.bytesOnly)
        return failed(TDesignReadFailure::NotDesign,
                      QStringLiteral("the QR code in \"%1\" holds text, not a design").arg(p.source));
    // A single code of pure bytes gets here only with a length other than the plain record's, as
    // the right length would have counted as a design. Further single codes go unmentioned.
    return failed(TDesignReadFailure::NotDesign,
                  QStringLiteral("the QR code in \"%1\" holds %2 bytes; a plain design has %3, a PRO design "
                                 "%4 in linked codes")
                      .arg(p.source)
                      .arg(p.bytes.size())
                      .arg(MoriPlainSize)
                      .arg(MoriSize));
}

namespace {

using TNextPicture = std::function<bool(int, QString&, QImage&)>;

// The pictures of a list one after another, shared, not copied.
TNextPicture listedPictures(const std::vector<std::pair<QString, QImage>>& pictures)
{
    // The function holds a reference to the list and does not test i, so the list must outlive it
    // and the count passed along with it must be the list's size.
    return [&pictures](int i, QString& name, QImage& picture) {
        name = pictures[static_cast<std::size_t>(i)].first;
        picture = pictures[static_cast<std::size_t>(i)].second;
        return true;
    };
}

// The codes of every picture next gives, one picture held at a time; the
// first picture's failure is kept to explain a read that finds nothing.
std::vector<TDesignPart> collectParts(int count, const TNextPicture& next, TDesignRead& firstFailure)
{
    std::vector<TDesignPart> parts;
    for (int i = 0; i < count; ++i) {
        QString name;
        QImage picture;
        // When next returns false the reading stops, but the parts gathered so far are still used
        // and no failure is noted for it.
        if (!next(i, name, picture))
            break;
        // A fresh failure for each picture lets CollectDesignParts describe that picture; the test
        // below then keeps the earliest one.
        TDesignRead failure;
        CollectDesignParts(FindQRSymbols(picture), name, parts, failure);
        if (!failure.ok() && firstFailure.ok())
            firstFailure = std::move(failure);
    }
    return parts;
}

}  // namespace

TDesignRead ReadDesignPictures(const std::vector<std::pair<QString, QImage>>& pictures)
{
    return ReadDesignPictures(static_cast<int>(pictures.size()), listedPictures(pictures));
}

TDesignRead ReadDesignPictures(int count, const std::function<bool(int, QString&, QImage&)>& next)
{
    TDesignRead firstFailure;
    const std::vector<TDesignPart> parts = collectParts(count, next, firstFailure);
    // Success passes through explainedFailure as well, so an unreadable picture among the others
    // does no harm once the design is complete.
    return explainedFailure(AssembleDesign(parts), std::move(firstFailure), parts.empty());
}

TDesignsRead ReadAllDesignPictures(const std::vector<std::pair<QString, QImage>>& pictures)
{
    return ReadAllDesignPictures(static_cast<int>(pictures.size()), listedPictures(pictures));
}

// Takes several designs, unlike AssembleDesign, but gives either the whole list or a failure: one
// broken set holds back the designs that were read well.
TDesignsRead ReadAllDesignPictures(int count, const std::function<bool(int, QString&, QImage&)>& next)
{
    TDesignRead firstFailure;
    const std::vector<TDesignPart> parts = collectParts(count, next, firstFailure);

    // Each distinct plain code and each linked set, where it first shows.
    std::vector<const TDesignPart*> plain;
    // The map sorts sets by size and parity, so their order of appearance has to be kept apart.
    // For plain A, a part of set S, then plain B, order becomes (false, 0), (true, 0), (false, 1).
    std::vector<TSetKey> setOrder;
    std::map<TSetKey, std::vector<const TDesignPart*>> sets;
    std::vector<std::pair<bool, std::size_t>> order;  // (a set, index into plain or setOrder)
    for (const TDesignPart& p : parts) {
        if (p.seqIndex >= 0) {
            const TSetKey key{p.seqCount, p.seqParity};
            if (!sets.count(key)) {
                order.emplace_back(true, setOrder.size());
                setOrder.push_back(key);
            }
            // Later parts join their set wherever they turn up, but the design keeps the place of
            // the part seen first.
            sets[key].push_back(&p);
        } else if (p.bytesOnly && static_cast<int>(p.bytes.size()) == MoriPlainSize &&
                   std::none_of(plain.begin(), plain.end(), [&p](const TDesignPart* q) { return q->bytes == p.bytes; })) {
            order.emplace_back(false, plain.size());
            plain.push_back(&p);
        }
    }
    TDesignsRead out;
    // With neither a set nor a plain design among the parts, AssembleDesign is bound to fail here
    // and is called for its reason.
    if (order.empty()) {
        // No design at all: why, as for one design.
        out.failure = explainedFailure(AssembleDesign(parts), std::move(firstFailure), parts.empty());
        return out;
    }
    std::vector<TDesignRead> read;
    std::optional<TDesignRead> broken;  // the first set that makes no design
    for (const auto& [isSet, index] : order) {
        TDesignRead r;
        if (isSet) {
            r = assembleSet(sets[setOrder[index]]);
        } else {
            r.size = MoriPlainSize;
            std::copy(plain[index]->bytes.begin(), plain[index]->bytes.end(), r.record.begin());
        }
        // The record is checked only if the parts made one, and the check can change the answer.
        // Hence ok() is asked a second time below, so that a refused record counts as broken too.
        if (r.ok())
            CheckDesignRecord(r);
        if (r.ok())
            read.push_back(std::move(r));
        else if (!broken)
            broken = std::move(r);
    }
    if (!broken) {
        out.designs = std::move(read);
        return out;
    }
    // A set with parts missing is most likely explained by a picture that
    // could not be read; either way the player learns what else was found.
    TDesignRead failure = explainedFailure(std::move(*broken), std::move(firstFailure), false);
    // Set after explainedFailure, which may have replaced the set's failure with a different one.
    failure.designsBeside = static_cast<int>(read.size());
    if (!read.empty())
        failure.detail += read.size() == 1 ? QStringLiteral(" (beside 1 design that was read whole)")
                                           : QStringLiteral(" (beside %1 designs that were read whole)").arg(read.size());
    out.failure = std::move(failure);
    return out;
}

// Gives each design a cell, from the titles if they describe a complete grid, otherwise by filling
// rows in the order given. An empty list returns the default grid with no cells.
TDesignGrid DesignGridOf(const std::vector<TDesignRead>& designs)
{
    TDesignGrid grid;
    const int n = static_cast<int>(designs.size());
    if (n == 0)
        return grid;
    // A mural tile's title ends in its place: "name 2-3", or "2-3" alone.
    static const QRegularExpression place(QStringLiteral("(?:^| )(\\d+)-(\\d+)$"));
    // Refusing a repeated cell makes the final test sound: n different cells inside a grid of n
    // cells leave no gap.
    std::set<std::pair<int, int>> seen;
    for (const TDesignRead& d : designs) {
        const QRegularExpressionMatch m =
            place.match(QString::fromStdU16String(MoriGetText(d.record, MoriTitleOffset, MoriTitleUnits)));
        // A single PRO design or a title without a place ends the loop, which leaves fewer than n
        // cells and so rules out the titles for the whole list.
        if (d.pro() || !m.hasMatch())
            break;
        // Titles count from 1, cells from 0. A number too large for toInt comes back as 0 and
        // becomes -1, so it is refused just like a title ending in "0-1".
        const int row = m.captured(1).toInt() - 1, column = m.captured(2).toInt() - 1;
        // No side of a grid of n tiles is longer than n.
        if (row < 0 || column < 0 || row >= n || column >= n || !seen.insert({row, column}).second)
            break;
        grid.cells.emplace_back(row, column);
        grid.rows = std::max(grid.rows, row + 1);
        grid.columns = std::max(grid.columns, column + 1);
    }
    // Six tiles from 1-1 to 2-3 give 2 * 3 = 6 and are accepted. Tiles 1-1, 1-2 and 2-1 span 2 * 2
    // = 4 cells for 3 designs, so they go to the fallback.
    if (static_cast<int>(grid.cells.size()) == n && grid.rows * grid.columns == n) {
        grid.fromTitles = true;
        return grid;
    }
    // Cells and sides gathered before the titles were given up must not mix with the fallback's.
    grid = {};
    // The grid is as near to square as its columns allow: 5 designs get ceil(2.24) = 3 columns and
    // (5 + 2) / 3 = 2 rows, and the design at index 4 lands in row 1, column 1.
    grid.columns = static_cast<int>(std::ceil(std::sqrt(double(n))));
    grid.rows = (n + grid.columns - 1) / grid.columns;
    for (int i = 0; i < n; ++i)
        grid.cells.emplace_back(i / grid.columns, i % grid.columns);
    return grid;
}

static QString japaneseError(const TDesignRead& read);

QString DesignReadErrorText(const TDesignRead& read, bool japanese)
{
    // The English detail already has its note on designs read beside the failure, added by
    // ReadAllDesignPictures; the Japanese text gets its own below.
    if (!japanese)
        return read.detail;
    QString text = japaneseError(read);
    // A read without failure has an empty text, which must stay empty.
    if (read.designsBeside > 0 && !text.isEmpty())
        text += QCoreApplication::translate("ReadDesign", "\n(ほかに %1 件のデザインを読み取りました。)")
                    .arg(read.designsBeside);
    return text;
}

static QString japaneseError(const TDesignRead& read)
{
    const QString parts = partList(read.parts);
    // Without a default label a compiler can warn when a new failure kind has no case here; such a
    // kind falls back to the English detail after the switch.
    switch (read.failure) {
    case TDesignReadFailure::None: return {};
    case TDesignReadFailure::NoSymbol: return QCoreApplication::translate("ReadDesign", "画像にQRコードが見つかりませんでした。");
    case TDesignReadFailure::Turned:
        return QCoreApplication::translate("ReadDesign",
                                           "QRコードの角の印は見つかりましたが、コードを読み取れませんでした(切れている、"
                                           "折れている、または歪みが大きすぎます)。");
    case TDesignReadFailure::Unreadable:
        // Part numbers are present when explainedFailure matched the unread codes with a set's
        // missing parts; otherwise the general sentence is used.
        if (!read.parts.isEmpty())
            return QCoreApplication::translate("ReadDesign", "%1枚組のQRコードのうち %2 枚目を読み取れませんでした。").arg(QString::number(read.partCount), parts);
        return QCoreApplication::translate("ReadDesign", "QRコードを読み取れませんでした。");
    case TDesignReadFailure::NotDesign: return QCoreApplication::translate("ReadDesign", "このQRコードはマイデザインではありません。");
    case TDesignReadFailure::PartsMissing:
        return QCoreApplication::translate("ReadDesign", "%1枚組のQRコードのうち %2 枚目がありません。").arg(QString::number(read.partCount), parts);
    case TDesignReadFailure::PartsRepeated:
        return QCoreApplication::translate("ReadDesign", "%1枚組のQRコードのうち %2 枚目が重複しています。").arg(QString::number(read.partCount), parts);
    case TDesignReadFailure::PartsMismatch:
        return QCoreApplication::translate("ReadDesign", "別のデザインのQRコードが混ざっています。");
    case TDesignReadFailure::SeveralDesigns:
        return QCoreApplication::translate("ReadDesign", "複数のデザインが含まれています。一つずつ読み込んでください。");
    case TDesignReadFailure::BadRecord: return QCoreApplication::translate("ReadDesign", "マイデザインのファイルではありません。");
    case TDesignReadFailure::SheetMismatch:
        return QCoreApplication::translate("ReadDesign",
                                           "作成したQRコードを読み取って確かめたところ、デザインと一致しませんでした。"
                                           "保存していません。");
    case TDesignReadFailure::TooBusy:
        return QCoreApplication::translate("ReadDesign", "QRコードに似た模様が多すぎて、探しきれませんでした。QRコードだけを写した画像を選んでください。");
    }
    return read.detail;
}

// Reads one plain design into mori, which is written only on success. Both why and corrected are
// tested for null before being written here.
bool MoriFromAnyPicture(const QImage& picture, TMori& mori, int* corrected, QString* why)
{
    // The sewing machine's screenshot is read as it always was.
    QImage crop = picture;
    // The first attempt works on copies: the full picture is still needed for the general search,
    // and a failed decode must not leave mori half changed.
    TMori record = mori;
    if (ScreenshotCrop(crop) && MoriFromQRBitmap(crop, record, corrected)) {
        mori = record;
        return true;
    }
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const TQRFindResult found = FindQRSymbols(picture);
    if (found.symbols.empty()) {
        if (found.exhausted)
            return refuse(QStringLiteral("the picture holds too many patterns like those of QR codes to search them all"));
        if (found.strayFinders >= TurnedFinders)
            return refuse(QStringLiteral("the picture shows the corner marks of a QR code, but no code could be made "
                                         "out from them (cut off, folded or too distorted)"));
        return refuse(QStringLiteral("no QR code found in the picture"));
    }
    // Two copies of the same code are refused as well, whereas AssembleDesign would count them as
    // one design.
    if (found.symbols.size() != 1)
        return refuse(QStringLiteral("the picture holds %1 QR codes; registering needs the one code of a plain design")
                          .arg(found.symbols.size()));
    const TQRSymbolRead& s = found.symbols.front();
    if (!s.ok())
        return refuse(QStringLiteral("the QR code cannot be read: ") + UnreadableReason(s.error));
    if (s.seqIndex >= 0)
        return refuse(QStringLiteral("the QR code is part %1 of %2 of a PRO design, not the code of a plain design")
                          .arg(s.seqIndex + 1)
                          .arg(s.seqCount));
    if (!s.bytesOnly)
        return refuse(QStringLiteral("the QR code holds text, not the data of a plain design"));
    if (static_cast<int>(s.bytes.size()) != MoriPlainSize)
        return refuse(QStringLiteral("the QR code holds %1 bytes, not the %2 of a plain design")
                          .arg(s.bytes.size())
                          .arg(MoriPlainSize));
    // The length test above bounds this copy. Bytes of mori past the plain record keep the values
    // they had.
    std::copy(s.bytes.begin(), s.bytes.end(), mori.begin());
    if (corrected)
        *corrected = s.corrected;
    return true;
}

// Stricter than an ordinary read: a sheet just made must give the expected number of codes, need
// no correction and match the design in each byte. An ok result means that it does.
TDesignRead CheckSheetReadsBack(const QImage& sheet, const TMori& mori, int size)
{
    const TQRFindResult found = FindQRSymbols(sheet);
    // A record of MoriSize is expected as four linked codes; any other size is taken to be a
    // single plain code.
    const int expected = size == MoriSize ? 4 : 1;
    auto mismatch = [](const QString& what) {
        return failed(TDesignReadFailure::SheetMismatch,
                      QStringLiteral("the QR sheet does not read back to its design (%1); nothing was saved").arg(what));
    };
    if (static_cast<int>(found.symbols.size()) != expected)
        return mismatch(QStringLiteral("%1 QR codes found, %2 made").arg(found.symbols.size()).arg(expected));
    std::vector<TDesignPart> parts;
    for (std::size_t i = 0; i < found.symbols.size(); ++i) {
        const TQRSymbolRead& s = found.symbols[i];
        if (!s.ok())
            return mismatch(QStringLiteral("code %1 cannot be read: %2").arg(i + 1).arg(s.error));
        // A module drawn wrongly that still decodes shows in the
        // error-correction codewords.
        if (s.corrected != 0)
            return mismatch(QStringLiteral("code %1 disagrees with its error-correction codewords").arg(i + 1));
        parts.push_back({QStringLiteral("sheet"), s.seqIndex, s.seqCount, s.seqParity, s.bytesOnly, s.bytes});
    }
    TDesignRead read = AssembleDesign(parts);
    // A refused record is let through because the question is whether the sheet is faithful to the
    // design, not whether the design is valid. The size and byte comparisons below still decide.
    if (!read.ok() && read.failure != TDesignReadFailure::BadRecord)
        return mismatch(read.detail);
    if (read.size != size)
        return mismatch(QStringLiteral("%1 bytes read, %2 made").arg(read.size).arg(size));
    // Stops at the first byte that differs and names its position and both values, in two
    // hexadecimal digits: 10 shows as 0x0a.
    for (int i = 0; i < size; ++i)
        if (read.record[i] != mori[i])
            return mismatch(QStringLiteral("byte %1 reads 0x%2, the design has 0x%3")
                                .arg(i)
                                .arg(read.record[i], 2, 16, QLatin1Char('0'))
                                .arg(mori[i], 2, 16, QLatin1Char('0')));
    return {};
}

// Returns an empty string when the sheet reads back correctly. The sheet is not const because an
// installed seam may change the caller's picture.
QString SheetCheckError(QImage& sheet, const TMori& mori, int size, bool japanese)
{
    // Has to run before the check, so that what it does to the sheet is part of what is read back.
    if (sheetSeam)
        sheetSeam(sheet);
    const TDesignRead r = CheckSheetReadsBack(sheet, mori, size);
    return r.ok() ? QString() : DesignReadErrorText(r, japanese);
}

// The function stays installed for later calls of SheetCheckError until another replaces it; a
// null pointer removes it.
void SetSheetSeam(void (*seam)(QImage& sheet))
{
    sheetSeam = seam;
}
