#pragma once
// One test run: checks the installed main program and every outside component and builds the
// report. Needs no window: the window hands in the loader, the clock and the image list test.
#include "komptest/ComponentLoader.h"
#include "komptest/components.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace komptest {

// The tester's own window caption, with its own version.
QString testerCaption();

class clsComponentTester {
public:
    using Clock = std::function<QDateTime()>;
    // Builds a tree view with an image list picture; an error when that fails.
    using ImageListTest = std::function<std::optional<LoadError>()>;

    // Where kobrinta is looked for: the install folder from its registry file, else the
    // fallback folder (the tester is installed beside kobrinta).
    struct MainProgramPlace {
        QString registryFile;
        QString fallbackFolder;
    };

    struct Report {
        QString shown;   // the text for the window
        QString logText; // the text saved, up to and including the "Test beendet: " line
        bool saved = false;
    };

    // The tester ships with the program it checks: the program is outdated below the version
    // both are built as (padded, e.g. "00004.00001.00000.00000").
    static QString mainProgramMinimum();
    static constexpr const char* kMainProgramFile = "kobrinta";

    clsComponentTester(ComponentList components, ComponentLoader& loader, Clock clock, ImageListTest imageListTest,
                       MainProgramPlace place);

    // The whole run; the log is written to logPath.
    Report cmdTest(const QString& caption, const QString& logPath);

    // "(version) folder", with " -> PROGRAMM VERALTET!" when older than the minimum, or why
    // the program was not found.
    QString f_CheckMainProgram(const QString& minimum) const;
    // One report line without its line end.
    QString testComponent(const ComponentEntry& component);
    // "OK" or "ERROR: description (#number)" followed by a line end.
    QString f_TestImageList();

private:
    ComponentList m_components;
    ComponentLoader& m_loader;
    Clock m_clock;
    ImageListTest m_imageListTest;
    MainProgramPlace m_place;
};

} // namespace komptest
