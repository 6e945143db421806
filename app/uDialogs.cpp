#include "app/uDialogs.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace {

const QString Caption = QStringLiteral("ZEMBRIK");

QString run(QFileDialog& dlg)
{
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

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
    if (system.language() != QLocale::Japanese)
        dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setWindowTitle(ask.title);
    dlg->setNameFilter(ask.filter);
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
    auto box = std::make_unique<QMessageBox>(question ? QMessageBox::Question : QMessageBox::Warning, Caption, text,
                                             QMessageBox::NoButton, parent);
    if (question) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
        box->button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
        box->setDefaultButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    }
    return box;
}

namespace {
QTranslator* qtJapanese = nullptr;
}

bool InstallQtJapanese()
{
    if (qtJapanese)
        return true;
    auto* t = new QTranslator;
    if (!t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    qtJapanese = t;
    return true;
}

void RemoveQtJapanese()
{
    if (!qtJapanese)
        return;
    QCoreApplication::removeTranslator(qtJapanese);
    delete qtJapanese;
    qtJapanese = nullptr;
}
