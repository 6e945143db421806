#pragma once
// The window's words for a picture that could not be opened.

#include <QtCore/QString>

struct TPictureLoad;

// One Japanese sentence naming the file, for the window's message box.
[[nodiscard]] QString PictureFaultTextJa(const TPictureLoad& load);
