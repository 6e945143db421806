/*
 * Chooses the sentence by the load's fault and fills in the file name and, where they explain the
 * refusal, the picture's measures and the limits.
 */
#include "app/uPictureText.h"

#include <QtCore/QCoreApplication>

#include "imaging/uPictureFile.h"

QString PictureFaultWindowText(const TPictureLoad& load)
{
    const QString& name = load.Name;
    const QString width = QString::number(load.Size.width()), height = QString::number(load.Size.height());
    // Without a default, a compiler that warns about unhandled enumerators can point out a fault
    // added later; the return at the end covers values outside the enumeration.
    switch (load.Fault) {
    case TPictureFault::None:
        return {};
    case TPictureFault::NotAFile:
        return QCoreApplication::translate("TPictureText", "「%1」はファイルではないか、見つかりません。").arg(name);
    case TPictureFault::NoPermission:
        return QCoreApplication::translate("TPictureText", "「%1」を読む権限がありません。").arg(name);
    case TPictureFault::ReadFailed:
        return QCoreApplication::translate("TPictureText", "「%1」を読み込めませんでした。").arg(name);
    case TPictureFault::NotAPicture:
        return QCoreApplication::translate("TPictureText", "「%1」は JPEG、PNG、BMP のどの画像でもありません。").arg(name);
    case TPictureFault::TooLarge:
        // All the values go into a single arg call, which replaces the markers in one pass: a file
        // name that itself contains "%2" stays as it is. Chained calls would put the width into
        // it.
        return QCoreApplication::translate("TPictureText", "「%1」は大きすぎます（%2 × %3 ピクセル）。"
                                                           "使える画像は %4 メガピクセル、一辺 %5 ピクセルまでです。")
            .arg(name, width, height, QString::number(MaxPicturePixels / 1'000'000), QString::number(MaxPictureSide));
    case TPictureFault::TooManyScans:
        return QCoreApplication::translate("TPictureText",
                                           "「%1」はスキャンが %2 を超える JPEG で、読み込むと時間がかかりすぎます。")
            .arg(name, QString::number(MaxJpegScans));
    case TPictureFault::TooMuchMemory:
        // The need is rounded up and the limit down, so a need just over the limit does not read
        // as equal to it: 512,000,001 bytes are told as 513 MB, where plain division would say
        // 512.
        return QCoreApplication::translate("TPictureText", "「%1」（%2 × %3 ピクセル）は読み込むのに %4 MB の"
                                                           "メモリーが必要で、上限の %5 MB を超えます。")
            .arg(name, width, height, QString::number((load.Memory + 999'999) / 1'000'000),
                 QString::number(MaxPictureMemory / 1'000'000));
    case TPictureFault::Incomplete:
        return QCoreApplication::translate("TPictureText", "「%1」は画像のデータが途中で切れています。").arg(name);
    case TPictureFault::Damaged:
        return QCoreApplication::translate("TPictureText", "「%1」は画像のデータが壊れています。").arg(name);
    case TPictureFault::OutOfMemory:
        return QCoreApplication::translate("TPictureText", "「%1」は大きすぎてメモリーに読み込めません。").arg(name);
    }
    return {};
}
