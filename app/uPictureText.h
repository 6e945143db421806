#pragma once
// The window's words for a picture that could not be opened.

#include <QtCore/QString>

struct TPictureLoad;

// One sentence naming the file, in the window's language, for its message box.
[[nodiscard]] QString PictureFaultWindowText(const TPictureLoad& load);
