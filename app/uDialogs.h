#pragma once
// Everything the window asks of the user through a modal dialog. The window
// calls only this interface, so tests drive every flow with a scripted
// implementation and real files.

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>

#include <memory>

class QMessageBox;
class QWidget;

struct TFileAsk {
    QString title;
    QString filter;         // Qt form: "Description (*.a *.b)"
    QString folder;         // where the dialog opens
    QString fileName;       // offered name; may be a pattern like "HNI_00*.jpg"
    QString defaultSuffix;  // appended when the typed name has none, without the dot
};

class TDialogs
{
public:
    virtual ~TDialogs() = default;
    // The chosen file's path; empty when the user cancelled.
    [[nodiscard]] virtual QString OpenFileName(QWidget* parent, const TFileAsk& ask) = 0;
    // Several files chosen at once (the pictures of a PRO design's four
    // codes); empty when the user cancelled. By default the one-file dialog.
    [[nodiscard]] virtual QStringList OpenFileNames(QWidget* parent, const TFileAsk& ask)
    {
        const QString file = OpenFileName(parent, ask);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    // The chosen path; the dialog has asked before overwriting it.
    [[nodiscard]] virtual QString SaveFileName(QWidget* parent, const TFileAsk& ask) = 0;
    // A failure the user must know about.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // A yes/no question; true for yes.
    [[nodiscard]] virtual bool Confirm(QWidget* parent, const QString& text) = 0;
};

// The desktop's file dialogs and message boxes.
[[nodiscard]] std::unique_ptr<TDialogs> MakeStandardDialogs();

// The file dialog the window shows, set up for ask. The desktop's own dialog
// speaks the desktop's language, so where that is not the window's (system)
// it is Qt's dialog, which speaks the window's.
[[nodiscard]] std::unique_ptr<QFileDialog> FileDialogCreate(QWidget* parent, const TFileAsk& ask,
                                                            QFileDialog::AcceptMode mode,
                                                            QFileDialog::FileMode fileMode,
                                                            const QLocale& system = QLocale::system());

// The message box the window shows: a warning with "OK", or a question with
// "はい" and "いいえ" (no the default). Its buttons speak the window's
// language, whatever the system's, as every text of the window does.
[[nodiscard]] std::unique_ptr<QMessageBox> MessageBoxCreate(QWidget* parent, const QString& text, bool question);
