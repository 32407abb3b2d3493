#pragma once
// The outside components kobrinta needs, as data: what is loaded, how its version is read and
// the lowest version that will do.
#include <QList>
#include <QString>

namespace komptest {

// How a component is loaded to see whether it can be.
enum class ComponentKind {
    SharedLibrary, // by its library name through the dynamic linker, as kobrinta's start does
    QtPlugin       // by its path below a Qt plugin folder, as Qt loads it on demand
};

// Where the version of a file comes from.
enum class VersionSource {
    LibraryFileName, // the numbers after ".so." in the name of the file behind the links
    PluginMetaData,  // the Qt version a plugin was built for, from its metadata (major.minor.0.0)
    VersionRecord    // the version record embedded in kobrinta's executable
};

struct ComponentEntry {
    QString name; // shown in the report; the library name or the path below the plugin folder
    ComponentKind kind = ComponentKind::SharedLibrary;
    VersionSource version = VersionSource::LibraryFileName;
    QString minimum;       // padded version; empty: any version will do
    bool xmlCheck = false; // the component is the XML parser: parse a small document with it
};

struct ComponentList {
    QList<ComponentEntry> before; // tested before the image list test
    QString imageListName;       // the component the image list test is reported under
    QList<ComponentEntry> after;  // tested after it
};

// What kobrinta loads on this system.
ComponentList kobrintaComponents();

} // namespace komptest
