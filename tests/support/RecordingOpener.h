#pragma once
// An opener for tests: records what would have been opened.
#include "platform/opener.h"

#include <QStringList>

class RecordingOpener final : public Opener {
public:
    RecordingOpener() { setOpener(this); }
    ~RecordingOpener() override { setOpener(nullptr); }
    void openUrl(const QString& url, OpenFailed failed) override
    {
        urls << url;
        if (!result && failed)
            failed();
    }
    void openPath(const QString& path, OpenFailed failed) override
    {
        paths << path;
        if (!result && failed)
            failed();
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
    // false: the desktop reports that it could not open it.
    bool result = true;
    // The program choice: the files it was offered for, and the user's answer ("" cancels).
    QStringList choices;
    QString chosenProgram;
    // Started programs, each as the program followed by its arguments.
    QList<QStringList> starts;
    bool startResult = true;
};
