#include "core/inetlog.h"

#include "common/cp1252.h"
#include "common/errorhook.h"
#include "core/globals.h"
#include "platform/clock.h"
#include "platform/regularfile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {
std::function<int()>& busyCounter()
{
    static std::function<int()> counter;
    return counter;
}
} // namespace


void setBusyChannelCounter(std::function<int()> counter)
{
    busyCounter() = std::move(counter);
}

void f_AddLogFile(const QString& text)
{
    if (!g_InetLog)
        return;
    const int busy = busyCounter() ? busyCounter()() : 0;
    const QString line = Clock::now().toString(QStringLiteral("dd.MM.yy HH:mm:ss")) + QLatin1Char(' ') + text
                         + QStringLiteral(" busy=") + QString::number(busy) + QStringLiteral("\r\n");
    // A FIFO in the log's place would hold the transfer up until some reader comes.
    const int fd = openRegularFile(g_DataPath + QStringLiteral("inet.log"), O_WRONLY | O_APPEND | O_CREAT);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        s_HandleRuntimeError(QStringLiteral("f_AddLogFile"), QString(),
                             rterr::pathAccess());
        return;
    }
    const QByteArray bytes = cp1252::encode(line);
    // The line sits in QFile's buffer until the flush; a full disk or a size limit only
    // shows there.
    const bool written = f.write(bytes) == bytes.size() && f.flush() && f.error() == QFileDevice::NoError;
    f.close();
    if (!written || f.error() != QFileDevice::NoError)
        s_HandleRuntimeError(QStringLiteral("f_AddLogFile"), QString(),
                             rterr::deviceIO());
}
