#include "app/uPictureText.h"

#include "imaging/uPictureFile.h"

QString PictureFaultTextJa(const TPictureLoad& load)
{
    const QString name = QStringLiteral("「") + load.Name + QStringLiteral("」");
    switch (load.Fault) {
    case TPictureFault::None:
        return {};
    case TPictureFault::NotAFile:
        return name + QStringLiteral("はファイルではないか、見つかりません。");
    case TPictureFault::NoPermission:
        return name + QStringLiteral("を読む権限がありません。");
    case TPictureFault::ReadFailed:
        return name + QStringLiteral("を読み込めませんでした。");
    case TPictureFault::NotAPicture:
        return name + QStringLiteral("は JPEG、PNG、BMP のどの画像でもありません。");
    case TPictureFault::TooLarge:
        return name + QStringLiteral("は大きすぎます（%1 × %2 ピクセル）。使える画像は %3 メガピクセル、一辺 %4 ピクセルまでです。")
                          .arg(load.Size.width())
                          .arg(load.Size.height())
                          .arg(MaxPicturePixels / 1'000'000)
                          .arg(MaxPictureSide);
    case TPictureFault::TooManyScans:
        return name + QStringLiteral("はスキャンが %1 を超える JPEG で、読み込むと時間がかかりすぎます。").arg(MaxJpegScans);
    case TPictureFault::TooMuchMemory:
        return name + QStringLiteral("（%1 × %2 ピクセル）は読み込むのに %3 MB のメモリーが必要で、上限の %4 MB を超えます。")
                          .arg(load.Size.width())
                          .arg(load.Size.height())
                          .arg((load.Memory + 999'999) / 1'000'000)
                          .arg(MaxPictureMemory / 1'000'000);
    case TPictureFault::Incomplete:
        return name + QStringLiteral("は画像のデータが途中で切れています。");
    case TPictureFault::Damaged:
        return name + QStringLiteral("は画像のデータが壊れています。");
    case TPictureFault::OutOfMemory:
        return name + QStringLiteral("は大きすぎてメモリーに読み込めません。");
    }
    return {};
}
