/*
 * Implements TDialogs with Qt's own dialogs. Each call builds a new dialog through
 * FileDialogCreate or MessageBoxCreate, runs it modally and reduces the outcome to a path, a list
 * or a yes or no. The two builders only set a dialog up and return it unopened, so it can be
 * examined without being run.
 */
#include "app/uDialogs.h"

#include "app/uLanguage.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace {

const QString Caption = QStringLiteral("ZEMBRIK");

QString run(QFileDialog& dlg)
{
    // An accepted dialog with no file selected counts as cancelled, which also keeps constFirst
    // from an empty list.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

// Holds no state. Each dialog belongs to a unique_ptr and is destroyed when the call ends, instead
// of staying with its parent window.
class TStandardDialogs final : public TDialogs
{
public:
    QString OpenFileName(QWidget* parent, const TFileAsk& ask) override
    {
        const auto dlg = FileDialogCreate(parent, ask, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
        return run(*dlg);
    }

    QStringList OpenFileNames(QWidget* parent, const TFileAsk& ask) override
    {
        const auto dlg = FileDialogCreate(parent, ask, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
        // The result is checked first, because a cancelled dialog can still report a selection.
        return dlg->exec() == QDialog::Accepted ? dlg->selectedFiles() : QStringList();
    }

    QString SaveFileName(QWidget* parent, const TFileAsk& ask) override
    {
        const auto dlg = FileDialogCreate(parent, ask, QFileDialog::AcceptSave, QFileDialog::AnyFile);
        return run(*dlg);
    }

    void ShowError(QWidget* parent, const QString& text) override
    {
        MessageBoxCreate(parent, text, false)->exec();
    }

    bool Confirm(QWidget* parent, const QString& text) override
    {
        // Closing the box or pressing Escape counts as no.
        return MessageBoxCreate(parent, text, true)->exec() == QMessageBox::Yes;
    }
};

}  // namespace

std::unique_ptr<TDialogs> MakeStandardDialogs()
{
    return std::make_unique<TStandardDialogs>();
}

std::unique_ptr<QFileDialog> FileDialogCreate(QWidget* parent, const TFileAsk& ask, QFileDialog::AcceptMode mode,
                                              QFileDialog::FileMode fileMode, const QLocale& system)
{
    auto dlg = std::make_unique<QFileDialog>(parent);
    // Decided before the settings below, because Qt wants this option set before the dialog's
    // properties.
    if (DesktopLanguage(system.uiLanguages()) != LanguageInstalled())
        dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setWindowTitle(ask.title);
    dlg->setNameFilter(ask.filter);
    // Comes before selectFile, which takes a bare name as relative to the dialog's folder.
    dlg->setDirectory(ask.folder);
    dlg->setDefaultSuffix(ask.defaultSuffix);
    // Patterns such as "*.[Jj][Pp][Gg]" are for matching, not for reading.
    dlg->setOption(QFileDialog::HideNameFilterDetails);
    dlg->setAcceptMode(mode);
    dlg->setFileMode(fileMode);
    // A pattern offered as the name only filters, which the name filter
    // already does; a real name is preselected.
    if (!ask.fileName.isEmpty() && !ask.fileName.contains(QLatin1Char('*')))
        dlg->selectFile(ask.fileName);
    return dlg;
}

std::unique_ptr<QMessageBox> MessageBoxCreate(QWidget* parent, const QString& text, bool question)
{
    // The box starts without buttons; the branches below add them.
    auto box = std::make_unique<QMessageBox>(question ? QMessageBox::Question : QMessageBox::Warning, Caption, text,
                                             QMessageBox::NoButton, parent);
    if (question) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // button() returns null for a button not yet added, so the texts follow
        // setStandardButtons.
        box->button(QMessageBox::Yes)->setText(QCoreApplication::translate("TDialogs", "はい"));
        box->button(QMessageBox::No)->setText(QCoreApplication::translate("TDialogs", "いいえ"));
        // Pressing Enter without reading must not confirm, for instance, an overwrite.
        box->setDefaultButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->button(QMessageBox::Ok)->setText(QCoreApplication::translate("TDialogs", "OK"));
    }
    return box;
}
