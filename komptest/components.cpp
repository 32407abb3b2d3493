#include "komptest/components.h"

namespace komptest {

namespace {
const QString kQtMinimum = QStringLiteral("00006.00004.00000.00000");

ComponentEntry library(const QString& name, const QString& minimum)
{
    return {name, ComponentKind::SharedLibrary, VersionSource::LibraryFileName, minimum, false};
}

ComponentEntry plugin(const QString& name, const QString& minimum)
{
    return {name, ComponentKind::QtPlugin, VersionSource::PluginMetaData, minimum, false};
}
} // namespace

ComponentList kobrintaComponents()
{
    ComponentList list;
    // The XML parser passes in any version: the parse check is what matters.
    ComponentEntry xml = library(QStringLiteral("libpugixml.so.1"), QStringLiteral("00000.00000.00000.00000"));
    xml.xmlCheck = true;
    list.before = {
        xml,
        library(QStringLiteral("libQt6Core.so.6"), kQtMinimum),
        // HTTP transfers, and the TLS back-end without which no https address can be reached.
        library(QStringLiteral("libQt6Network.so.6"), kQtMinimum),
        plugin(QStringLiteral("tls/libqopensslbackend.so"), kQtMinimum),
        library(QStringLiteral("libQt6Gui.so.6"), kQtMinimum),
        // Grid, tree view, toolbars and the tray icon.
        library(QStringLiteral("libQt6Widgets.so.6"), kQtMinimum),
    };
    list.imageListName = QStringLiteral("libQt6Widgets.so.6");
    // The received pictures: JPEG, GIF and WebP come as plugins (PNG is part of Qt Gui).
    list.after = {
        plugin(QStringLiteral("imageformats/libqjpeg.so"), kQtMinimum),
        plugin(QStringLiteral("imageformats/libqgif.so"), kQtMinimum),
        plugin(QStringLiteral("imageformats/libqwebp.so"), kQtMinimum),
    };
    return list;
}

} // namespace komptest
