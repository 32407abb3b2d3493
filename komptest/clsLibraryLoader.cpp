#include "komptest/clsLibraryLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <dlfcn.h>
#include <link.h>

namespace komptest {

namespace {

// Components stay loaded: a Qt library or plugin may have registered itself with the running
// application, and unloading it again in the middle of the run is not safe.
LoadResult loadLibrary(const QString& name)
{
    LoadResult r;
    void* handle = ::dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        r.error = LoadError{why ? QString::fromLocal8Bit(why) : name, clsLibraryLoader::kLoadErrorNumber};
        return r;
    }
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        r.filePath = QFile::decodeName(map->l_name);
    return r;
}

LoadResult loadPlugin(const QString& name)
{
    // The first plugin folder that has it, in the order Qt searches them.
    QString path;
    for (const QString& dir : QCoreApplication::libraryPaths()) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + name)) {
            path = dir + QLatin1Char('/') + name;
            break;
        }
    }
    if (path.isEmpty())
        path = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1Char('/') + name;
    LoadResult r;
    QPluginLoader loader(path);
    if (!loader.load()) {
        // Qt's text does not always name the file; the report must.
        QString why = loader.errorString();
        if (!why.contains(path))
            why = path + QStringLiteral(": ") + why;
        r.error = LoadError{why, clsLibraryLoader::kLoadErrorNumber};
        return r;
    }
    r.filePath = path;
    return r;
}

} // namespace

LoadResult clsLibraryLoader::load(const ComponentEntry& component)
{
    return component.kind == ComponentKind::QtPlugin ? loadPlugin(component.name) : loadLibrary(component.name);
}

} // namespace komptest
