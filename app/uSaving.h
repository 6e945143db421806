#pragma once
// Saving, as every screen of the window does it: where the save dialog opens
// (the folder of the last save, else where pictures were opened), the names
// it offers, the question before an existing file is replaced, the pages of
// a mural's sheet, the program's one writer, and never a save over a file
// the design was made or read from.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <functional>
#include <vector>

#include "app/uDialogs.h"

class QWidget;

// True exactly when the name can title a design: it is not empty.
[[nodiscard]] bool DesignNameValid(const QString& name);
// name as a file name: every character a file name cannot hold (on Windows
// too) becomes "_", and trailing dots and spaces go; fallback when nothing
// is left.
[[nodiscard]] QString FileNameOf(const QString& name, const QString& fallback);
// Whether path is one of sources: the same file, or the same place.
[[nodiscard]] bool IsSourceOf(const QString& path, const QStringList& sources);

// The name a save dialog offers in folder: "name.suffix", or "name_2.suffix",
// "name_3.suffix", ... while isSource says that name is a file the design was
// made or read from, so that Enter never replaces one of them.
[[nodiscard]] QString NameBesideSources(const QString& folder, const QString& name, const QString& suffix,
                                        const std::function<bool(const QString&)>& isSource);

class TSaving
{
public:
    // parent: the window the dialogs belong to; showError tells the player
    // of a failure; startFolder is where pictures were opened.
    TSaving(TDialogs& dialogs, QWidget* parent, std::function<void(const QString&)> showError,
            std::function<QString()> startFolder);

    // Where a save dialog opens.
    [[nodiscard]] QString Folder() const;
    // Remembers the folder of files written another way (the read design's
    // records).
    void SetFolder(const QString& folder) { FFolder = folder; }
    // Asks for a path; the ".png" form of the name chosen (asked about again
    // when that is another file already there); empty when cancelled.
    [[nodiscard]] QString AskPngPath(const TFileAsk& ask);
    // The name the sheet's save dialog offers: title and "_QR", never one of
    // sources in folder.
    [[nodiscard]] static QString SheetFileName(const QString& title, const QStringList& sources, const QString& folder);
    // False, after telling the player, when one of paths is one of sources.
    bool SourcesSpared(const QStringList& paths, const QStringList& sources);
    // Writes picture as PNG at path; false after telling the player why.
    bool SavePng(const QImage& picture, const QString& path);
    // Writes bytes as the file at path; false after telling the player why.
    bool SaveFile(const QByteArray& bytes, const QString& path);
    // Asks where the sheet of title goes and writes it: one page as the name
    // chosen, several as "name-1.png", "name-2.png" ... beside it (asking
    // once before any of them is replaced). The paths written; empty when
    // the player cancelled or a write failed (and was told).
    QStringList SaveSheet(const std::vector<QImage>& pages, const QString& title, const QStringList& sources);

private:
    TDialogs& FDialogs;
    QWidget* FParent;
    std::function<void(const QString&)> FShowError;
    std::function<QString()> FStartFolder;
    QString FFolder;  // folder of the last save
};
