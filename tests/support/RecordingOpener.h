#pragma once
// An opener for tests: records what would have been opened.
#include "platform/opener.h"

#include <QStringList>

class RecordingOpener final : public Opener {
public:
    RecordingOpener() { setOpener(this); }
    ~RecordingOpener() override { setOpener(nullptr); }
    bool openUrl(const QString& url) override
    {
        urls << url;
        return result;
    }
    bool openPath(const QString& path) override
    {
        paths << path;
        return result;
    }
    QString chooseProgram(const QString& file) override
    {
        choices << file;
        return chosenProgram;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        starts << (QStringList{program} + arguments);
        return startResult;
    }
    QStringList urls;
    QStringList paths;
    bool result = true;
    // The program choice: the files it was offered for, and the user's answer ("" cancels).
    QStringList choices;
    QString chosenProgram;
    // Started programs, each as the program followed by its arguments.
    QList<QStringList> starts;
    bool startResult = true;
};
