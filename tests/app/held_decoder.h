#pragma once
// A picture decoder for the loading threads that holds the files a test
// names until it lets them go, so that the test decides which load ends
// first and what the window does meanwhile.

#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/uPictureLoading.h"
#include "imaging/uPictureFile.h"

class THeldDecoder
{
public:
    THeldDecoder() : FState(std::make_shared<TState>()) {}
    ~THeldDecoder() { ReleaseAll(); }
    THeldDecoder(const THeldDecoder&) = delete;
    THeldDecoder& operator=(const THeldDecoder&) = delete;

    // Decoding a file of this name waits until Release(name).
    void Hold(const QString& name)
    {
        std::lock_guard<std::mutex> hold(FState->Lock);
        FState->Held.insert(name);
    }
    void Release(const QString& name)
    {
        {
            std::lock_guard<std::mutex> hold(FState->Lock);
            FState->Held.remove(name);
        }
        FState->Changed.notify_all();
    }
    void ReleaseAll()
    {
        {
            std::lock_guard<std::mutex> hold(FState->Lock);
            FState->Held.clear();
        }
        FState->Changed.notify_all();
    }
    // True once a held decode stopped waiting on its own: nobody released it
    // because the caller's thread was the one waiting.
    [[nodiscard]] bool GaveUp() const
    {
        std::lock_guard<std::mutex> hold(FState->Lock);
        return FState->GaveUp;
    }
    [[nodiscard]] TPictureLoading::TDecoder Decoder() const
    {
        return [state = FState](const QString& path, QImage& picture, const TScaleChoice& scaleOf) {
            {
                const QString name = QFileInfo(path).fileName();
                std::unique_lock<std::mutex> lock(state->Lock);
                // Bounded, so that a window decoding on its own thread fails
                // the test rather than hanging it.
                if (!state->Changed.wait_for(lock, std::chrono::seconds(30),
                                             [&] { return !state->Held.contains(name); }))
                    state->GaveUp = true;
            }
            return LoadPicture(path, picture, scaleOf);
        };
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        QSet<QString> Held;
        bool GaveUp = false;
    };
    std::shared_ptr<TState> FState;
};
