#include "app/uPictureLoading.h"

#include <QtCore/QMetaObject>
#include <QtGui/QImage>

#include <algorithm>
#include <utility>

#include "design/uDesignPipeline.h"

TLoadedPicture::TLoadedPicture() = default;
TLoadedPicture::TLoadedPicture(TLoadedPicture&&) noexcept = default;
TLoadedPicture& TLoadedPicture::operator=(TLoadedPicture&&) noexcept = default;
TLoadedPicture::~TLoadedPicture() = default;

namespace {

bool stillWanted(std::mutex& lock, const std::uint64_t& latest, std::uint64_t id)
{
    std::lock_guard<std::mutex> hold(lock);
    return latest == id;
}

}  // namespace

TPictureLoading::TPictureLoading(TLanded landed)
    : FLanded(std::move(landed)),
      FDecoder([](const QString& path, QImage& picture, const TScaleChoice& scaleOf) {
          return LoadPicture(path, picture, scaleOf);
      }),
      FChannel(std::make_shared<TChannel>())
{
    FChannel->Context = &FContext;
}

TPictureLoading::~TPictureLoading()
{
    // From here on no worker posts; what is already queued goes with FContext.
    {
        std::lock_guard<std::mutex> hold(FChannel->Lock);
        FChannel->Context = nullptr;
        FChannel->Latest = 0;
    }
    // A worker cannot be stopped inside the decoder, so closing the window
    // in the middle of a big picture waits for that one decode; a thread left
    // running could still be decoding while the program unloads the image
    // plug-ins it uses.
    for (TWorker& w : FWorkers)
        if (w.Thread.joinable())
            w.Thread.join();
}

void TPictureLoading::SetDecoder(TDecoder decoder)
{
    FDecoder = std::move(decoder);
}

void TPictureLoading::Start(const QString& path, const TPrepare& prepare)
{
    const std::uint64_t id = ++FNext;
    {
        std::lock_guard<std::mutex> hold(FChannel->Lock);
        FChannel->Latest = id;
    }
    FPending = false;  // until the worker runs; the earlier load is superseded either way
    auto work = [this, channel = FChannel, id, path, prepare, decoder = FDecoder] {
        auto loaded = std::make_shared<TLoadedPicture>();
        loaded->Path = path;
        try {
            QImage picture;
            loaded->Load = decoder(path, picture, prepare.ScaleOf);
            // A superseded load stops here: its picture is never shown, so
            // neither memory nor a core goes to shrinking it.
            if (loaded->Load.Ok() && !picture.isNull() && stillWanted(channel->Lock, channel->Latest, id)) {
                loaded->Source = std::make_unique<TDesignSource>(std::move(picture));
                // Neither is needed to show the picture: what fails here is
                // made again on the window's thread, which tells any failure.
                try {
                    if (prepare.Shrink)
                        (void)loaded->Source->Shrunk(
                            prepare.Kind,
                            prepare.CropOf ? prepare.CropOf(loaded->Load, loaded->Source->Picture().size())
                                           : prepare.Crop,
                            prepare.Background);
                    if (prepare.Thumb)
                        loaded->Thumb = prepare.Thumb(loaded->Source->Picture());
                } catch (...) {
                    loaded->Thumb = QImage();
                }
            }
        } catch (...) {
            loaded->Source.reset();
            loaded->Failure = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(channel->Lock);
        if (!channel->Context)
            return;
        // Even a superseded worker reports, so that its thread is joined;
        // its picture is let go here rather than carried across.
        if (channel->Latest != id)
            loaded.reset();
        // Posting under the lock: the loader cannot be going meanwhile, and
        // once it goes, its context takes the queued call with it.
        QMetaObject::invokeMethod(
            channel->Context, [this, id, loaded] { Arrived(id, loaded); }, Qt::QueuedConnection);
    };
    // Room first: a thread that could not be kept would end the program.
    FWorkers.reserve(FWorkers.size() + 1);
    FWorkers.push_back({id, std::thread(std::move(work))});
    FPending = true;
}

void TPictureLoading::Cancel()
{
    std::lock_guard<std::mutex> hold(FChannel->Lock);
    FChannel->Latest = 0;
    FPending = false;
}

void TPictureLoading::Arrived(std::uint64_t id, const std::shared_ptr<TLoadedPicture>& loaded)
{
    const auto it = std::find_if(FWorkers.begin(), FWorkers.end(), [id](const TWorker& w) { return w.Id == id; });
    if (it != FWorkers.end()) {
        // It posted this as its last act; the join waits for its return only.
        if (it->Thread.joinable())
            it->Thread.join();
        FWorkers.erase(it);
    }
    {
        std::lock_guard<std::mutex> hold(FChannel->Lock);
        if (!loaded || !FPending || FChannel->Latest != id)
            return;
        FChannel->Latest = 0;
    }
    FPending = false;
    FLanded(*loaded);
}
