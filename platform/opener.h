#pragma once
// Opening addresses and documents with the desktop's program for them (the shell's "open").
// Behind an interface so that tests record instead of starting a browser.
#include <QString>
#include <QStringList>

#include <functional>

class Opener {
public:
    // Called on the GUI thread when the desktop could not open what it was given. The
    // desktop's opener answers only when it has run, so this may come long after the call
    // returned; the window stays usable meanwhile.
    using OpenFailed = std::function<void()>;

    virtual ~Opener() = default;
    // An address (http, https, mailto, ...).
    virtual void openUrl(const QString& url, OpenFailed failed) = 0;
    // A local file or folder.
    virtual void openPath(const QString& path, OpenFailed failed) = 0;
    // Asks the user which program should open a file the desktop has none for (a file
    // dialog); "" when the user cancels.
    virtual QString chooseProgram(const QString& file) = 0;
    // Starts a program with the arguments, independent of this one; true when it started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

Opener& opener();
// Installs an opener (not owned); nullptr restores the desktop one.
void setOpener(Opener* o);
