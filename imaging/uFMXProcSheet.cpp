// Template sheet, QR code sheet and the program's built-in pictures.

#include "imaging/uFMXProcSheet.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QBuffer>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImageWriter>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "imaging/uOutputFile.h"
#include "imaging/uDesignKind.h"
#include "imaging/uPngDecode.h"
#include "resources/uResources.h"

namespace {

// Template areas and texts.
constexpr QRgb TemplateBackground = 0xFFFFFFFF;
constexpr QRgb TemplateFront = 0xFFFF2D2D;
constexpr QRgb TemplateBack = 0xFFFF8C2D;
constexpr QRgb TemplateRightSleeve = 0xFF2DFFFF;
constexpr QRgb TemplateLeftSleeve = 0xFF2DFF2D;
constexpr QRgb SheetText = 0xFF000000;
constexpr QRgb TemplateWatermark = 0xFF888888;
constexpr qreal WatermarkOpacity = 0.5;

// The template shows every design pixel as 2 x 2 pixels; its texts scale
// with it (15 and 5 design pixels high).
constexpr int TemplateScale = 2;
constexpr qreal TemplateLabelSize = 15.0 * TemplateScale;
constexpr qreal TemplateWatermarkSize = 5.0 * TemplateScale;
constexpr qreal WatermarkMargin = 1.0;
constexpr qreal WatermarkMinSize = 4.0;

// QR sheet texts fill 80 % of the band between the top margin and the symbols.
constexpr qreal SheetTextSize = (QRSheetTitleBand - QRSheetMargin) * 0.8;

const QString Watermark = QStringLiteral("TAWNEL STUDIO(R)");

// Texts are sized in pixels of the picture they are drawn on, whatever
// resolution the picture claims.
QFont pixelFont(const QPaintDevice& device, qreal pixels)
{
    QFont font;
    font.setPointSizeF(pixels * 72.0 / device.logicalDpiY());
    return font;
}

// One line, centred both ways, never wrapped; wider text runs over the sides.
void drawCentred(QPainter& p, const QRectF& r, const QString& text)
{
    p.drawText(r, Qt::AlignCenter | Qt::TextDontClip, text);
}

// A part's name fits its part: a name wider than the part (a word of a
// language other than the one-character Japanese names) is drawn smaller.
void fillLabelled(QPainter& p, const QRectF& r, QRgb colour, const QString& label)
{
    p.fillRect(r, QColor::fromRgba(colour));
    const QFont font = p.font();
    const qreal room = r.width() * 0.9;
    const qreal width = QFontMetricsF(font).horizontalAdvance(label);
    if (width > room && width > 0) {
        QFont smaller = font;
        smaller.setPointSizeF(font.pointSizeF() * room / width);
        p.setFont(smaller);
    }
    drawCentred(p, r, label);
    p.setFont(font);
}

}  // namespace

QImage TemplateSheet(int proKind)
{
    const TDesignKind& g = ProDesignKind(proKind);
    const bool sleeves = g.HasSleeves();
    const qreal w = TemplateScale * (2 * g.SleeveW + MoriBodyCols);
    const qreal h = TemplateScale * 2 * g.BodyH;
    const qreal l = g.L;
    const qreal r = g.R;
    const qreal f = static_cast<qreal>(g.SleeveH) / (2 * g.BodyH);

    QImage sheet(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    sheet.fill(TemplateBackground);
    QPainter p(&sheet);
    p.setPen(QColor::fromRgba(SheetText));
    p.setFont(pixelFont(sheet, TemplateLabelSize));
    fillLabelled(p, QRectF(QPointF(l * w, 0), QPointF(r * w, 0.5 * h)), TemplateFront, QCoreApplication::translate("TemplateSheet", "前"));
    fillLabelled(p, QRectF(QPointF(l * w, 0.5 * h), QPointF(r * w, h)), TemplateBack, QCoreApplication::translate("TemplateSheet", "後"));
    if (sleeves) {
        fillLabelled(p, QRectF(QPointF(0, 0), QPointF(l * w, f * h)), TemplateRightSleeve, QCoreApplication::translate("TemplateSheet", "右"));
        fillLabelled(p, QRectF(QPointF(r * w, 0), QPointF(w, f * h)), TemplateLeftSleeve, QCoreApplication::translate("TemplateSheet", "左"));
    }
    // The maker's name whole or not at all: on a narrow garment it is made
    // smaller to fit, and left out where it could no longer be read.
    QFont mark = pixelFont(sheet, TemplateWatermarkSize);
    const qreal room = w - 2 * WatermarkMargin;
    const qreal wide = QFontMetricsF(mark, &sheet).horizontalAdvance(Watermark);
    qreal size = TemplateWatermarkSize;
    if (wide > room) {
        size = TemplateWatermarkSize * room / wide;
        mark = pixelFont(sheet, size);
    }
    if (size >= WatermarkMinSize) {
        p.setFont(mark);
        p.setPen(QColor::fromRgba(TemplateWatermark));
        p.setOpacity(WatermarkOpacity);
        p.drawText(QRectF(QPointF(WatermarkMargin, h - TemplateWatermarkSize), QPointF(w - WatermarkMargin, h)),
                   Qt::AlignCenter, Watermark);
    }
    p.end();
    return sheet;
}

void SaveTemplateSheet(const QString& fileName, int proKind)
{
    const QImage sheet = TemplateSheet(proKind);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QFileInfo(fileName).suffix().toLatin1());
    QString why = writer.write(sheet) ? WriteOutputFile(fileName, bytes) : writer.errorString();
    if (!why.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot save \"%1\": %2").arg(fileName, why).toStdString());
}

void WarmSheetFonts()
{
    const QImage probe(1, 1, QImage::Format_ARGB32);
    (void)QFontMetricsF(pixelFont(probe, SheetTextSize), &probe).horizontalAdvance(QStringLiteral("0"));
}

void FrameQRSheet(QImage& qr, const QString& title, int dsnType, const QString& footer)
{
    QImage tile;
    LoadResourceBitmap(tile, QString::fromLatin1(ResourceTileName.data(), ResourceTileName.size()));

    const int qw = qr.width();
    const int qh = qr.height();
    QImage sheet(qw + 2 * QRSheetMargin, qh + QRSheetTitleBand + QRSheetMargin, QImage::Format_ARGB32);
    const qreal hs = sheet.height();
    QPainter p(&sheet);
    // The brush repeats the tile from the sheet's top-left corner.
    p.fillRect(sheet.rect(), QBrush(tile));
    p.setPen(QColor::fromRgba(SheetText));
    p.setFont(pixelFont(sheet, SheetTextSize));
    p.drawImage(QPoint(QRSheetMargin, QRSheetTitleBand), qr);

    const qreal left = QRSheetMargin;
    if (dsnType == 0) {
        drawCentred(p, QRectF(QPointF(left, QRSheetMargin), QPointF(left + qw, QRSheetTitleBand)), title);
        drawCentred(p, QRectF(QPointF(left, hs - QRSheetMargin), QPointF(left + qw, hs)), footer);
    } else {
        const qreal col = qw / 4.0;
        for (int i = 0; i < 4; ++i) {
            const QString caption = title + QStringLiteral(" %1/4").arg(i + 1);
            drawCentred(p, QRectF(QPointF(left + i * col, QRSheetMargin), QPointF(left + (i + 1) * col, QRSheetTitleBand)),
                        caption);
        }
        drawCentred(p, QRectF(QPointF(left + 3 * col, hs - QRSheetMargin), QPointF(left + 4 * col, hs)), footer);
    }
    p.end();
    qr = std::move(sheet);
}

std::vector<QRect> QRSheetSymbols(const QSize& sheet, int dsnType)
{
    const int n = dsnType == 0 ? 1 : 4;
    const int qw = sheet.width() - 2 * QRSheetMargin;
    const int qh = sheet.height() - QRSheetTitleBand - QRSheetMargin;
    if (qw < n || qh < 1)
        return {};
    // The symbols of a PRO design are drawn side by side at equal widths.
    const int col = qw / n;
    std::vector<QRect> symbols;
    for (int i = 0; i < n; ++i)
        symbols.emplace_back(QRSheetMargin + i * col, QRSheetTitleBand, col, qh);
    return symbols;
}

void LoadResourceBitmap(QImage& bitmap, const QString& name)
{
    ZembrikInitResources();
    const QString path = QString::fromLatin1(ResourcePictureRoot.data(), ResourcePictureRoot.size()) + name;
    QFile stream(path);
    if (!stream.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("No built-in picture \"%1\"").arg(name).toStdString());
    // The built-in pictures are all PNGs, decoded as Qt's reader decodes
    // them; its first use would look through every image format plugin.
    QImage image;
    QString error;
    if (!DecodePng8(stream, image, error))
        throw std::runtime_error(
            QStringLiteral("Cannot read the built-in picture \"%1\": %2").arg(name, error).toStdString());
    bitmap = std::move(image);
}
