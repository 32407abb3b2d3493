#pragma once
// What the picture programs share: letting the X server draw, saving a screen area into the
// output folder, and message boxes that answer OK at once.
#include "platform/messagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>

#include <cstdio>

namespace shots {

inline QString outDir;

inline void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The screen area of a window (and anything drawn over it), as the X server shows it.
inline void save(const QRect& area, const QString& name)
{
    settle(400);
    const QRect r = area.adjusted(-8, -8, 8, 8);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    const QString path = outDir + QLatin1Char('/') + name;
    shot.save(path);
    std::printf("%s\n", qPrintable(path));
}

class AnswerOK final : public MessageService {
public:
    int show(const QString&, int, const QString&) override { return vbOK; }
};

} // namespace shots
