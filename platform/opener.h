#pragma once
// Opening addresses and documents with the desktop's program for them (the shell's "open").
// Behind an interface so that tests record instead of starting a browser.
#include <QString>

class Opener {
public:
    virtual ~Opener() = default;
    // An address (http, https, mailto, ...); true when the desktop accepted it.
    virtual bool openUrl(const QString& url) = 0;
    // A local file or folder.
    virtual bool openPath(const QString& path) = 0;
};

Opener& opener();
// Installs an opener (not owned); nullptr restores the desktop one.
void setOpener(Opener* o);
