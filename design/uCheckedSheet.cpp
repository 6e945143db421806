/*
 * Draws QR sheets and lets out just those whose codes read back to the record they were drawn
 * from. Once a picture is drawn, readBack compares it with the record, and onePage or fault packs
 * the outcome, so a caller gets either pages with their symbol rectangles or a fault without
 * pages. A mural differs in that its check runs as a callback while the pages are being made.
 * Stacked and FaultDetail then turn a result into one picture or one text.
 */
#include "design/uCheckedSheet.h"

#include <algorithm>

#include <QtGui/QPainter>

#include "design/uDesignPipeline.h"
#include "design/uTobiMoriQRPack.h"
#include "imaging/uFMXProcSheet.h"

namespace {

// Reads sheet back against the first size bytes of record. The check runs
// through SheetCheckError, so a drawing fault put in by the tests' seam
// lands in the picture that is handed out, as it would in a real fault.
// Empty (ok) when the sheet is good.
TDesignRead readBack(QImage& sheet, const TMori& record, int size)
{
    TDesignRead check;
    const QString why = SheetCheckError(sheet, record, size, false);
    if (!why.isEmpty()) {
        // The read-back fails in one way only; its English words are the detail.
        check.failure = TDesignReadFailure::SheetMismatch;
        check.detail = why;
    }
    return check;
}

TCheckedSheet fault(TSheetFault f, TDesignRead check = {}, QString tile = {})
{
    TCheckedSheet sheet;
    sheet.Fault = f;
    sheet.Check = std::move(check);
    sheet.Tile = std::move(tile);
    return sheet;
}

// Pages and Symbols grow together, since Stacked pairs them by index.
TCheckedSheet onePage(QImage page, std::vector<QRect> symbols)
{
    TCheckedSheet sheet;
    sheet.Pages.push_back(std::move(page));
    sheet.Symbols.push_back(std::move(symbols));
    return sheet;
}

}  // namespace

QString TCheckedSheet::FaultDetail(bool japanese) const
{
    if (Fault != TSheetFault::ReadsBackWrong)
        return {};
    const QString text = DesignReadErrorText(Check, japanese);
    return Tile.isEmpty() ? text : Tile + QStringLiteral(": ") + text;
}

QImage TCheckedSheet::Stacked(std::vector<QRect>* symbols) const
{
    // Cleared before the early returns, so a caller's old rectangles never outlive a null picture.
    if (symbols)
        symbols->clear();
    int width = 0, height = 0;
    for (const QImage& page : Pages) {
        width = std::max(width, page.width());
        height += page.height();
    }
    if (Pages.empty())
        return {};
    QImage shown(width, height, QImage::Format_ARGB32);
    if (shown.isNull())
        return {};
    // A new QImage holds undefined pixels, and a narrower page leaves its right side bare. Pages
    // of 800 x 1000 and 600 x 500 give 800 x 1500, with the second page and its rectangles moved
    // down by 1000.
    shown.fill(Qt::white);
    QPainter p(&shown);
    int top = 0;
    for (std::size_t n = 0; n < Pages.size(); ++n) {
        p.drawImage(0, top, Pages[n]);
        if (symbols && n < Symbols.size())
            for (const QRect& r : Symbols[n])
                symbols->push_back(r.translated(0, top));
        top += Pages[n].height();
    }
    return shown;
}

TCheckedSheet MakeCheckedSheet(const TMori& record, int kind, const QString& title, const QString& footer)
{
    QImage sheet = MakeDesignSheet(record, title, kind, footer);
    if (sheet.isNull())
        return fault(TSheetFault::DoesNotFit);
    if (TDesignRead check = readBack(sheet, record, kind == 0 ? MoriPlainSize : MoriSize); !check.ok())
        return fault(TSheetFault::ReadsBackWrong, std::move(check));
    // Worked out before the sheet is moved into the result, while its size can still be read.
    std::vector<QRect> symbols = QRSheetSymbols(sheet.size(), kind);
    return onePage(std::move(sheet), std::move(symbols));
}

TCheckedSheet MakeCheckedMuralSheets(const TMural& mural, const QString& title, const QString& footer,
                                     int pageHeight)
{
    TDesignRead failed;
    QString place;
    // An empty detail tells the sheet maker that the code is good. failed and place live outside
    // the lambda so that the outcome is still there afterwards. Tile index 5 in a grid of 3
    // columns is row 1, column 2, counted from 0.
    const TMuralCheck check = [&](QImage& code, const TMori& record) {
        failed = readBack(code, record, MoriPlainSize);
        if (!failed.ok())
            for (int t = 0; t < static_cast<int>(mural.Tiles.size()); ++t)
                if (mural.Tiles[static_cast<std::size_t>(t)].Record == record)
                    place = MuralTilePlace(t / mural.Grid.Columns, t % mural.Grid.Columns);
        return failed.detail;
    };
    TCheckedSheet sheet;
    sheet.Pages = MakeMuralSheets(mural, title, footer, pageHeight, check, nullptr, &sheet.Symbols);
    // Tested before the empty pages, or a failed read-back could be reported as a code that does
    // not fit.
    if (!failed.ok())
        return fault(TSheetFault::ReadsBackWrong, std::move(failed), std::move(place));
    if (sheet.Pages.empty())
        return fault(TSheetFault::DoesNotFit);
    return sheet;
}

TCheckedSheet MakeCheckedCodes(const TDesignRead& read)
{
    QImage codes;
    if (read.pro())
        MoriToProQR(read.record, codes);
    else
        MoriToQR(read.record, codes);
    if (codes.isNull() || codes.height() == 0)
        return fault(TSheetFault::DoesNotFit);
    if (TDesignRead check = readBack(codes, read.record, read.size); !check.ok())
        return fault(TSheetFault::ReadsBackWrong, std::move(check));
    // The codes stand side by side at equal widths, each with its quiet zone.
    const int n = read.pro() ? 4 : 1;
    // Multiplying before dividing spreads a remainder: four codes on a width of 1002 start at 0,
    // 250, 501 and 751.
    std::vector<QRect> symbols;
    for (int i = 0; i < n; ++i)
        symbols.emplace_back(i * codes.width() / n, 0, codes.width() / n, codes.height());
    return onePage(std::move(codes), std::move(symbols));
}
