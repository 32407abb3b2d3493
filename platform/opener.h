#pragma once
// Opening addresses and documents with the desktop's program for them (the shell's "open").
// Behind an interface so that tests record instead of starting a browser.
#include <QString>
#include <QStringList>

class Opener {
public:
    virtual ~Opener() = default;
    // An address (http, https, mailto, ...); true when the desktop accepted it.
    virtual bool openUrl(const QString& url) = 0;
    // A local file or folder.
    virtual bool openPath(const QString& path) = 0;
    // Asks the user which program should open a file the desktop has none for (a file
    // dialog); "" when the user cancels.
    virtual QString chooseProgram(const QString& file) = 0;
    // Starts a program with the arguments, independent of this one; true when it started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

Opener& opener();
// Installs an opener (not owned); nullptr restores the desktop one.
void setOpener(Opener* o);
