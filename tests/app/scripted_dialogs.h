#pragma once
// Answers the window's dialogs from a script and records what was asked, so
// that a flow runs with real files and no modal dialog.

#include <QtCore/QStringList>

#include <deque>
#include <vector>

#include "app/uDialogs.h"

class TScriptedDialogs : public TDialogs
{
public:
    std::deque<QString> openAnswers, saveAnswers;  // none left: the user cancels
    std::vector<TFileAsk> opens, saves;
    QStringList errors, questions;
    bool confirmAnswer = false;

    QString OpenFileName(QWidget*, const TFileAsk& ask) override { return answer(opens, openAnswers, ask); }
    QString SaveFileName(QWidget*, const TFileAsk& ask) override { return answer(saves, saveAnswers, ask); }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    bool Confirm(QWidget*, const QString& text) override
    {
        questions << text;
        return confirmAnswer;
    }

private:
    static QString answer(std::vector<TFileAsk>& log, std::deque<QString>& answers, const TFileAsk& ask)
    {
        log.push_back(ask);
        if (answers.empty())
            return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};
