// temporary: replaced by the real helper at merge (common/files.h).
#include "transfer/pending_shims.h"

#include "common/cp1252.h"
#include "frame/globals.h"
#include "platform/clock.h"
#include "transfer/TransferEngine.h"

#include <QFile>

// Each call opens inet.log in the data folder for appending and writes one CRLF line: the clock
// time as dd.MM.yy hh:mm:ss, a space, the text, then " busy=" with the open HTTP port count (0
// while no engine exists); a failed open loses the line silently.
void f_AddLogFile(const QString& text)
{
    if (!g_InetLog)
        return;
    QFile f(g_DataPath + QStringLiteral("inet.log"));
    if (!f.open(QIODevice::Append))
        return;
    const qint32 busy = transferEngine() ? transferEngine()->f_CountOpenHTTPPorts() : 0;
    f.write(cp1252::encode(Clock::now().toString(QStringLiteral("dd.MM.yy hh:mm:ss")) + QLatin1Char(' ') + text
                           + QStringLiteral(" busy=") + QString::number(busy) + QStringLiteral("\r\n")));
}

bool f_WriteFile(const QString& path, const QString& text)
{
    if (path.isEmpty())
        return false;
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = cp1252::encode(text);
    // Success needs every encoded byte written, so a short write returns false.
    return f.write(bytes) == bytes.size();
}
