#include "app/uDialogs.h"

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace {

const QString Caption = QStringLiteral("ZEMBRIK");

void configure(QFileDialog& dlg, const TFileAsk& ask)
{
    dlg.setWindowTitle(ask.title);
    dlg.setNameFilter(ask.filter);
    dlg.setDirectory(ask.folder);
    dlg.setDefaultSuffix(ask.defaultSuffix);
    // A pattern offered as the name only filters, which the name filter
    // already does; a real name is preselected.
    if (!ask.fileName.isEmpty() && !ask.fileName.contains(QLatin1Char('*')))
        dlg.selectFile(ask.fileName);
}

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
        QFileDialog dlg(parent);
        configure(dlg, ask);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        return run(dlg);
    }

    QString SaveFileName(QWidget* parent, const TFileAsk& ask) override
    {
        QFileDialog dlg(parent);
        configure(dlg, ask);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        return run(dlg);
    }

    void ShowError(QWidget* parent, const QString& text) override
    {
        QMessageBox::warning(parent, Caption, text);
    }

    bool Confirm(QWidget* parent, const QString& text) override
    {
        return QMessageBox::question(parent, Caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
};

}  // namespace

std::unique_ptr<TDialogs> MakeStandardDialogs()
{
    return std::make_unique<TStandardDialogs>();
}
