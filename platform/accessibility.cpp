#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// True when no class of Qt's own between the widget's class and QWidget brings its own
// interface (QDialog, QMainWindow, a menu, a label made a window, ...).
bool plainWidgetWindow(const QObject* object)
{
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass()) {
        if (m == &QWidget::staticMetaObject)
            return true;
        if (m->className()[0] == 'Q')
            return false;
    }
    return false;
}

QAccessibleInterface* windowAsDialog(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    // Asked once per class up the line; answered only for the widget's own class.
    if (!w || !w->isWindow() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const Qt::WindowType type = w->windowType();
    if ((type != Qt::Window && type != Qt::Dialog) || !plainWidgetWindow(object))
        return nullptr;
    return new QAccessibleWidget(w, QAccessible::Dialog);
}

} // namespace

void installAccessibleWindowRoles()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(windowAsDialog);
}
