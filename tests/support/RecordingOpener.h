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
    QStringList urls;
    QStringList paths;
    bool result = true;
};
