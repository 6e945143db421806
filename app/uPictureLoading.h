#pragma once
// Opening the user's picture beside the window's own thread: a phone's photo
// of 48 megapixels takes seconds to decode and to shrink, and the window must
// go on answering meanwhile. One worker thread a load; the latest load is the
// only one whose picture is ever delivered.

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/uPictureFile.h"

class TDesignSource;

// What a load hands back on the window's thread.
struct TLoadedPicture {
    QString Path;
    TPictureLoad Load;  // how the file read; Load.Ok() with a null Source cannot happen
    // The picture, with the shrink asked for already kept; null on failure.
    std::unique_ptr<TDesignSource> Source;
    QImage Thumb;  // what TPrepare::Thumb made of the picture; null when none was asked for
    // An exception nobody foresaw, raised again on the window's thread so it
    // is told as any other handler's would be.
    std::exception_ptr Failure;

    TLoadedPicture();
    TLoadedPicture(TLoadedPicture&&) noexcept;
    TLoadedPicture& operator=(TLoadedPicture&&) noexcept;
    ~TLoadedPicture();
};

class TPictureLoading
{
public:
    // Decodes a file as LoadPicture does, at the scale scaleOf chooses for
    // its size; tests put a slower or a gated one in its place. Called on a
    // worker thread.
    using TDecoder = std::function<TPictureLoad(const QString& path, QImage& picture, const TScaleChoice& scaleOf)>;
    // What the window needs of a new picture beyond the picture itself,
    // made on the worker too. The shrink of its first preview: kind 0..6
    // from crop over background (0xRRGGBB); Shrink false: none (a mural
    // shrinks its tiles itself). Thumb: a smaller copy to show, when set.
    struct TPrepare {
        bool Shrink = false;
        int Kind = 0;
        QRectF Crop;
        std::uint32_t Background = 0xFFFFFF;
        std::function<QImage(const QImage&)> Thumb;
        // When set, the crop is made of the load (the picture's size and
        // scale) and the decoded picture's size instead (a new picture's
        // first frame depends on its shape).
        std::function<QRectF(const TPictureLoad&, QSize decoded)> CropOf{};
        // The scale to decode at, from the picture's upright size; null: 1.
        TScaleChoice ScaleOf{};
    };
    using TLanded = std::function<void(TLoadedPicture&)>;

    // landed runs on the constructing thread, from its event loop, once for
    // each load that is still the latest when it ends.
    explicit TPictureLoading(TLanded landed);
    // Stops every delivery and waits for the workers still decoding: none
    // of them outlives the loader.
    ~TPictureLoading();
    TPictureLoading(const TPictureLoading&) = delete;
    TPictureLoading& operator=(const TPictureLoading&) = delete;

    void SetDecoder(TDecoder decoder);

    // Starts loading path; a load still under way is superseded and its
    // result, whenever it comes, is dropped.
    void Start(const QString& path, const TPrepare& prepare);
    // The load under way (if any) will never be delivered.
    void Cancel();
    // A load was started and has neither landed nor been cancelled.
    [[nodiscard]] bool Pending() const { return FPending; }
    // Worker threads not yet joined, superseded ones included.
    [[nodiscard]] int Workers() const { return int(FWorkers.size()); }

private:
    // What the workers share with the loader; it outlives both.
    struct TChannel {
        std::mutex Lock;
        QObject* Context = nullptr;  // null once the loader is going
        std::uint64_t Latest = 0;    // the load whose result is wanted
    };
    struct TWorker {
        std::uint64_t Id = 0;
        std::thread Thread;
    };
    void Arrived(std::uint64_t id, const std::shared_ptr<TLoadedPicture>& loaded);

    TLanded FLanded;
    TDecoder FDecoder;
    std::shared_ptr<TChannel> FChannel;
    // Receives the workers' results on this thread; its end drops those
    // still queued.
    QObject FContext;
    std::vector<TWorker> FWorkers;
    std::uint64_t FNext = 0;
    bool FPending = false;
};
