#include "platform/opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class DesktopOpener final : public Opener {
public:
    bool openUrl(const QString& url) override
    {
        return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
    }
    bool openPath(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

DesktopOpener g_desktop;
Opener* g_opener = nullptr;

} // namespace

Opener& opener()
{
    return g_opener ? *g_opener : g_desktop;
}

void setOpener(Opener* o)
{
    g_opener = o;
}
