#pragma once
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <csignal>

// Whether the process catches the end signals (SIGTERM, SIGHUP and SIGINT): the program is in
// place to take them, though it may still be starting. A child not yet past its exec runs its
// parent's copy, with the parent's handlers: it counts only once it runs a program of its own,
// and its handlers are read after that is seen.
inline bool catchesEndSignals(qint64 pid)
{
    const auto status = [pid] {
        QFile file(QStringLiteral("/proc/%1/status").arg(pid));
        return pid > 0 && file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    };
    const auto field = [](const QList<QByteArray>& lines, const char* name) {
        for (const QByteArray& line : lines)
            if (line.startsWith(name))
                return line.mid(qsizetype(qstrlen(name))).trimmed();
        return QByteArray();
    };
    const auto exe = [](qint64 p) { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(p)).symLinkTarget(); };
    const qint64 parent = field(status(), "PPid:").toLongLong();
    if (parent <= 0 || exe(pid).isEmpty() || exe(pid) == exe(parent))
        return false;
    const quint64 caught = field(status(), "SigCgt:").toULongLong(nullptr, 16);
    const quint64 wanted = (quint64(1) << (SIGTERM - 1)) | (quint64(1) << (SIGHUP - 1)) | (quint64(1) << (SIGINT - 1));
    return (caught & wanted) == wanted;
}
