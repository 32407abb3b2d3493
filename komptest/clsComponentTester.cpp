/*
 * Runs the component test and builds its report. cmdTest writes its lines in a fixed order, each
 * ending in CRLF: the caption, the start time, the main program check, the components listed
 * before the image list, the image list test, the components listed after it, and the end time.
 * Components are loaded through the injected loader. Their versions are compared with the minimum
 * as padded strings using <. The log is written to logPath, and the shown text adds whether that
 * write worked.
 */
#include "komptest/clsComponentTester.h"

#include "komptest/fileversion.h"
#include "komptest/files.h"
#include "komptest/registry.h"
#include "komptest/xmlcheck.h"

namespace komptest {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QString stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString errorText(const LoadError& e)
{
    return e.description + QStringLiteral(" (#") + QString::number(e.number) + QLatin1Char(')');
}
} // namespace

QString testerCaption()
{
    return QStringLiteral("Kobrinta 4 Komponenten Tester v%1.%2.%3")
        .arg(KOMPTEST_VERSION_MAJOR)
        .arg(KOMPTEST_VERSION_MINOR)
        .arg(KOMPTEST_VERSION_REVISION);
}

clsComponentTester::clsComponentTester(ComponentList components, ComponentLoader& loader, Clock clock,
                                       ImageListTest imageListTest, MainProgramPlace place)
    : m_components(std::move(components)),
      m_loader(loader),
      m_clock(std::move(clock)),
      m_imageListTest(std::move(imageListTest)),
      m_place(std::move(place))
{
}

QString clsComponentTester::mainProgramMinimum()
{
    return versionOf({KOMPTEST_VERSION_MAJOR, KOMPTEST_VERSION_MINOR, KOMPTEST_VERSION_REVISION, 0}).padded;
}

// The InstDir value from the registry file is tried first, and the fallback folder only when that
// path does not exist. A slash is added only when the folder lacks a trailing one, so "/opt/k" and
// "/opt/k/" both give "/opt/k/kobrinta".
QString clsComponentTester::f_CheckMainProgram(const QString& minimum) const
{
    QString folder = readRegistryValue(m_place.registryFile, QStringLiteral("Kobrinta4"), QStringLiteral("settings"),
                                       QStringLiteral("InstDir"));
    if (!f_PathExists(folder)) {
        folder = m_place.fallbackFolder;
        if (!f_PathExists(folder))
            return QStringLiteral("Install-Pfad nicht gefunden!");
    }
    const QString exe = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                        + QLatin1String(kMainProgramFile);
    if (!f_PathExists(exe))
        return exe + QStringLiteral(" nicht gefunden!");
    const FileVersion v = f_GetFileVersionInfo(exe, VersionSource::VersionRecord);
    QString result = QLatin1Char('(') + v.text + QStringLiteral(") ") + folder;
    if (v.padded < minimum)
        result += QStringLiteral(" -> PROGRAMM VERALTET!");
    return result;
}

QString clsComponentTester::testComponent(const ComponentEntry& component)
{
    QString line = component.name + QStringLiteral(": ");
    const LoadResult loaded = m_loader.load(component);
    if (loaded.error)
        return line + errorText(*loaded.error);
    const FileVersion v = f_GetFileVersionInfo(loaded.filePath, component.version);
    // With xmlCheck the tag reads as the XML check result, " / ", then the version text. An empty
    // tag leaves out the parentheses altogether.
    const QString tag = component.xmlCheck ? f_XmlCheck() + QStringLiteral(" / ") + v.text : v.text;
    if (!tag.isEmpty())
        line += QLatin1Char('(') + tag + QStringLiteral(") ");
    // An entry with no minimum always passes. Otherwise it is outdated only when its padded
    // version sorts below the minimum, so an equal version is OK.
    if (component.minimum.isEmpty() || !(v.padded < component.minimum))
        line += QStringLiteral("OK");
    else
        line += QStringLiteral("VERSION VERALTET!");
    return line;
}

QString clsComponentTester::f_TestImageList()
{
    // A missing image list test counts as passing.
    const std::optional<LoadError> failed = m_imageListTest ? m_imageListTest() : std::nullopt;
    if (failed)
        return QStringLiteral("ERROR: ") + errorText(*failed) + kCrLf;
    return QStringLiteral("OK");
}

clsComponentTester::Report clsComponentTester::cmdTest(const QString& caption, const QString& logPath)
{
    QString text;
    const auto line = [&text](const QString& s) { text += s + kCrLf; };
    line(QStringLiteral("--- ") + caption + QStringLiteral(" ---"));
    line(QString());
    line(QStringLiteral("Test gestartet: ") + stamp(m_clock()));
    line(QStringLiteral(">>>"));
    line(QLatin1String(kMainProgramFile) + QStringLiteral(": ")
         + f_CheckMainProgram(mainProgramMinimum()));
    for (const ComponentEntry& c : m_components.before)
        line(testComponent(c));
    // On failure f_TestImageList already ends in CRLF, so line() adds a second one and the report
    // gets an empty line here.
    line(m_components.imageListName + QStringLiteral("/ImageList: ") + f_TestImageList());
    for (const ComponentEntry& c : m_components.after)
        line(testComponent(c));
    line(QStringLiteral("<<<"));
    line(QStringLiteral("Test beendet: ") + stamp(m_clock()));

    Report report;
    report.logText = text;
    report.saved = f_WriteLogFile(logPath, text);
    report.shown = text;
    // The path as it is: on this system an upper-cased path would name another file. A log that
    // could not be written is said so, or the user would look for a file to send that is not there.
    if (report.saved)
        report.shown += kCrLf + QStringLiteral("Dieses Protokoll wurde in Datei '") + logPath
                        + QStringLiteral("' gespeichert.") + kCrLf;
    else
        report.shown += kCrLf + QStringLiteral("Dieses Protokoll konnte nicht in Datei '") + logPath
                        + QStringLiteral("' gespeichert werden.") + kCrLf;
    return report;
}

} // namespace komptest
