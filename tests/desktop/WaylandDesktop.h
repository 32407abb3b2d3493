#pragma once
// The headless Wayland desktop of run_wayland.sh as the tests see and drive it: the
// compositor's tree of windows read over its control socket (swaymsg), and the user's mouse
// (the virtual pointer kobwaylandpointer).
#include "support/EventPump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <unistd.h>

inline constexpr int kWaitMs = 20000;

// A window of the compositor's tree.
struct View {
    qint64 pid = 0;
    QString title;
    QString appId;
    bool focused = false;
    bool floating = false;
    bool visible = false;  // not hidden behind a full-screen window, nor on another workspace
    bool fullScreen = false;
    int stacked = 0;       // the place in the compositor's order: a floating one later lies higher
    QRect content;         // the client area on the desktop
};

// Whether the compositor shows view a above view b: a floating window lies above the tiles,
// of two floating ones the later in its order; over a full-screen window only the windows it
// lets be seen (its own); a window hidden by a full-screen one is seen above nothing.
inline bool above(const View& a, const View& b)
{
    if (!a.visible || a.fullScreen)
        return false;
    if (!b.visible || b.fullScreen)
        return true;
    if (a.floating != b.floating)
        return a.floating;
    return a.stacked > b.stacked;
}

// The compositor, asked over its control socket.
class Sway {
public:
    static QByteArray msg(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("swaymsg"), args);
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    }
    static QList<View> views()
    {
        QList<View> out;
        collect(QJsonDocument::fromJson(msg({QStringLiteral("-t"), QStringLiteral("get_tree")})).object(), out);
        return out;
    }
    static QList<View> viewsOf(qint64 pid)
    {
        QList<View> out;
        for (const View& v : views())
            if (v.pid == pid)
                out << v;
        return out;
    }
    static QString focusedAppId()
    {
        for (const View& v : views())
            if (v.focused)
                return v.appId;
        return QString();
    }

private:
    static void collect(const QJsonObject& node, QList<View>& out)
    {
        if (node.contains(QStringLiteral("pid"))) {
            View v;
            v.pid = node.value(QStringLiteral("pid")).toInteger();
            v.title = node.value(QStringLiteral("name")).toString();
            v.appId = node.value(QStringLiteral("app_id")).toString();
            v.focused = node.value(QStringLiteral("focused")).toBool();
            v.floating = node.value(QStringLiteral("type")).toString() == QLatin1String("floating_con");
            v.visible = node.value(QStringLiteral("visible")).toBool();
            v.fullScreen = node.value(QStringLiteral("fullscreen_mode")).toInt() != 0;
            v.stacked = int(out.size());
            const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
            const QJsonObject w = node.value(QStringLiteral("window_rect")).toObject();
            const QRect outer(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                              r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
            const QRect inner(w.value(QStringLiteral("x")).toInt(), w.value(QStringLiteral("y")).toInt(),
                              w.value(QStringLiteral("width")).toInt(), w.value(QStringLiteral("height")).toInt());
            // Counted from the bottom, above the border (as wide as the right one): a floating
            // window that changed its size is drawn there, while sway 1.7 may still give the
            // space of a title bar above it as inside its container, not as the offset.
            const int border = outer.width() - inner.x() - inner.width();
            v.content = QRect(outer.x() + inner.x(), outer.bottom() + 1 - border - inner.height(), inner.width(), inner.height());
            out << v;
        }
        for (const char* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
                collect(child.toObject(), out);
    }
};

// The compositor's windows in its order, for a failure's message.
inline std::string describeViews()
{
    QString out;
    for (const View& v : Sway::views())
        out += QStringLiteral("[%1 %2 %3%4%5%6] ")
                   .arg(v.stacked)
                   .arg(v.title.left(12))
                   .arg(v.floating ? QStringLiteral("floating") : QStringLiteral("tiled"))
                   .arg(v.visible ? QString() : QStringLiteral(" hidden"))
                   .arg(v.fullScreen ? QStringLiteral(" full-screen") : QString())
                   .arg(v.focused ? QStringLiteral(" focused") : QString());
    return out.toStdString();
}

// The user's mouse: moves and clicks on the desktop.
class Mouse {
public:
    bool start()
    {
        m_p.start(QStringLiteral(KOB_WAYLAND_POINTER_EXE), {QStringLiteral("1366"), QStringLiteral("768")});
        return m_p.waitForStarted(5000) && answered();
    }
    ~Mouse()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(3000))
            m_p.kill();
    }
    bool send(const QString& line)
    {
        m_p.write((line + QLatin1Char('\n')).toLatin1());
        return answered();
    }
    bool moveTo(QPoint p) { return send(QStringLiteral("move %1 %2").arg(p.x()).arg(p.y())); }
    bool click(QPoint p)
    {
        if (!moveTo(p - QPoint(2, 2)))
            return false;
        pumpFor(100);
        if (!moveTo(p))
            return false;
        pumpFor(100);
        return send(QStringLiteral("press 1")) && send(QStringLiteral("release 1"));
    }

private:
    bool answered()
    {
        // The program's events go on meanwhile, so that it answers the compositor.
        if (!pumpUntil([this] { return m_p.canReadLine() || m_p.state() != QProcess::Running; }, kWaitMs))
            return false;
        return m_p.readLine().trimmed() == "ok";
    }
    QProcess m_p;
};

// The program's main window on the desktop.
inline View mainView()
{
    for (const View& v : Sway::viewsOf(getpid()))
        if (v.title.startsWith(QLatin1String("Kobrinta")))
            return v;
    return View();
}

// Where a point of a widget of a window lies on the desktop.
inline QPoint onDesktop(const View& view, QWidget* widget, QPoint at)
{
    return view.content.topLeft() + widget->mapTo(widget->window(), at);
}
