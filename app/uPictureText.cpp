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
    case TPictureFault::Incomplete:
        return name + QStringLiteral("は画像のデータが途中で切れています。");
    case TPictureFault::Damaged:
        return name + QStringLiteral("は画像のデータが壊れています。");
    case TPictureFault::OutOfMemory:
        return name + QStringLiteral("は大きすぎてメモリーに読み込めません。");
    }
    return {};
}
