#include "transfer/dispatch.h"

#include "common/cp1252.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/runtimeerror.h"
#include "transfer/TransferEngine.h"
#include "transfer/TransferUi.h"
#include "transfer/clsDLbuffer.h"
#include "common/files.h"
#include "core/inetlog.h"
#include "transfer/transferkinds.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void answerFile(const QString& prefix, const QString& key, const QString& ext, const QString& body)
{
    if (g_HtmlLog)
        f_WriteFile(g_DataPath + prefix + key + ext, body);
}

QString xmlLogText(const QString& head, const QString& key, const QString& text)
{
    return head + QString::number(text.size()) + QStringLiteral(" key=") + key + kCrLf
        + QStringLiteral("<<< XML START >>>") + kCrLf + text.left(100) + QStringLiteral("...") + kCrLf
        + QStringLiteral("<<< XML END >>>");
}

void logApiLine(const QString& key, const QString& text)
{
    f_AddLogFile(xmlLogText(QStringLiteral("API REQUEST RECEIVED size="), key, text));
}

} // namespace

void s_DecodeUTF8(QString& text)
{
    // The body's bytes come back exactly through the codec, whatever they are.
    if (!text.isEmpty())
        text = QString::fromUtf8(cp1252::encode(text));
}

void DownloadFinished(const QString& key)
{
    if (g_DLbuffer.released())
        return;
    clsDLbuffer& queue = g_DLbuffer.get();
    if (!queue.Exists(key)) {
        s_HandleRuntimeError(QStringLiteral("DownloadFinished"), QString(),
                             rterr::invalidCall());
        return;
    }
    const auto rec = queue.Item(key);
    QString text = rec->Site;
    TransferEngine* engine = transferEngine();
    TransferUi* ui = engine ? engine->ui() : nullptr;

    switch (rec->TransferMode) {
    case TM_HTML:
        answerFile(QStringLiteral("htmllog_"), key, QStringLiteral(".htm"), text);
        text.replace(QChar(160), QLatin1Char(' '));
        rec->Site = text;
        queue.AddFinishedKey(key);
        f_AddLogFile(QStringLiteral("HTML RECEIVED size=") + QString::number(text.size()) + QStringLiteral(" key=")
                     + key + kCrLf + QStringLiteral("<<< HTML START >>>") + kCrLf + text + kCrLf
                     + QStringLiteral("<<< HTML END >>>"));
        break;
    case TM_PICTURE: {
        const QString articleNo = rec->ArticleNo;
        const bool created = ui && ui->pictureReceived(articleNo, rec->CommandString, cp1252::encode(text));
        // The window may have stopped all transfers meanwhile.
        if (!g_DLbuffer.released() && queue.Exists(key))
            queue.Remove(key);
        f_AddLogFile(QStringLiteral("PIC RECEIVED artno=") + articleNo + QStringLiteral(" size=")
                     + QString::number(text.size()) + QStringLiteral(" created=")
                     + (created ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(" key=") + key);
        break;
    }
    case TM_BINARY: {
        const QString path = rec->CommandString;
        f_WriteFile(path, text);
        f_AddLogFile(QStringLiteral("BIN RECEIVED file=") + path + QStringLiteral(" size=")
                     + QString::number(text.size()) + QStringLiteral(" key=") + key);
        // Nobody picks a written file up; leaving the record would keep the queue from emptying.
        queue.Remove(key);
        break;
    }
    case TM_TRADING_API:
        answerFile(QStringLiteral("xmllog_"), key, QStringLiteral(".xml"), text);
        s_DecodeUTF8(text);
        text.remove(QChar(0));
        rec->Site = text;
        queue.AddFinishedKey(key);
        logApiLine(key, text);
        break;
    case TM_FINDING_API:
        // Finding answers are asked for in ISO-8859-1: kept byte for byte.
        answerFile(QStringLiteral("xmllog_"), key, QStringLiteral(".xml"), text);
        queue.AddFinishedKey(key);
        logApiLine(key, text);
        break;
    case TM_SHOPPING_API:
        answerFile(QStringLiteral("sxmllog_"), key, QStringLiteral(".xml"), text);
        if (rec->CommandString == QLatin1String("getitempic")) {
            const QString articleNo = rec->ArticleNo;
            queue.Remove(key);
            if (ui)
                ui->s_ReceivedGetShoppingItemPic(articleNo, text);
        } else {
            queue.AddFinishedKey(key);
        }
        logApiLine(key, text);
        break;
    case TM_PROMO:
        answerFile(QStringLiteral("xmllog_"), key, QStringLiteral(".xml"), text);
        queue.AddFinishedKey(key);
        f_AddLogFile(xmlLogText(QStringLiteral("PROMO REQUEST RECEIVED size="), key, text));
        break;
    default:
        // Uploads: their caller polls Finished and removes the record. Counter answers mean
        // nothing; left in the queue they would keep it from ever running empty.
        if (isCounterKind(rec->TransferMode))
            queue.Remove(key);
        break;
    }
}
