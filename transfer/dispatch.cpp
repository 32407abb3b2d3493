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

#include <QRegularExpression>
#include <QStringDecoder>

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

// The value of a "name=value" parameter in a header value or declaration; "" when absent.
QString parameterValue(const QString& text, const QString& name)
{
    static const QRegularExpression kEquals(QStringLiteral("\\s*=\\s*"));
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        from = at + name.size();
        // A whole word only: "xcharset" is no charset.
        if (at > 0 && (text.at(at - 1).isLetterOrNumber() || text.at(at - 1) == QLatin1Char('-')))
            continue;
        const QRegularExpressionMatch eq = kEquals.match(text, from, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!eq.hasMatch())
            continue;
        qsizetype i = eq.capturedEnd();
        QChar quote;
        if (i < text.size() && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\'')))
            quote = text.at(i++);
        qsizetype end = i;
        while (end < text.size() && (quote.isNull() ? !text.at(end).isSpace() && text.at(end) != QLatin1Char(';')
                                                    : text.at(end) != quote))
            ++end;
        return text.mid(i, end - i).trimmed().toLower();
    }
}

enum class AnswerCharset { Unknown, Utf8, SingleByte };

AnswerCharset charsetKind(const QString& name)
{
    if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        return AnswerCharset::Utf8;
    // Windows-1252 is the superset the body is held in; Latin-1 and ASCII answers are
    // already their text in it.
    static const char* const singleByte[] = {"iso-8859-1", "iso8859-1", "latin1", "latin-1", "l1",
                                             "windows-1252", "cp1252", "us-ascii", "ascii", "iso-8859-15"};
    for (const char* n : singleByte)
        if (name == QLatin1String(n))
            return AnswerCharset::SingleByte;
    return AnswerCharset::Unknown;
}

} // namespace

QString f_AnswerCharset(const QString& headers, const QString& body)
{
    for (const QString& line : headers.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0 || line.left(colon).trimmed().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) != 0)
            continue;
        const QString charset = parameterValue(line.mid(colon + 1), QStringLiteral("charset"));
        if (!charset.isEmpty())
            return charset;
    }
    // The declaration stands at the very start of the document, behind a byte-order mark at most.
    QString head = body.left(256);
    if (head.startsWith(QStringLiteral("\u00EF\u00BB\u00BF")))
        head.remove(0, 3);
    if (!head.startsWith(QLatin1String("<?xml")))
        return QString();
    const qsizetype end = head.indexOf(QLatin1String("?>"));
    if (end < 0)
        return QString();
    return parameterValue(head.left(end), QStringLiteral("encoding"));
}

void s_DecodeAnswer(QString& text, const QString& headers, bool utf8ByDefault)
{
    // The three bytes EF BB BF, one character each.
    static const QString kByteOrderMark = QStringLiteral("\u00EF\u00BB\u00BF");
    bool utf8 = utf8ByDefault;
    if (text.startsWith(kByteOrderMark)) {
        text.remove(0, kByteOrderMark.size());
        utf8 = true;
    } else {
        const AnswerCharset kind = charsetKind(f_AnswerCharset(headers, text));
        if (kind != AnswerCharset::Unknown)
            utf8 = kind == AnswerCharset::Utf8;
    }
    if (utf8 && !utf8ByDefault && !text.isEmpty()) {
        // An answer that names UTF-8 but is none (a Latin-1 body under a stock declaration)
        // keeps its characters as they came rather than losing them to replacement marks.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder(cp1252::encode(text));
        if (!decoder.hasError())
            text = decoded;
    } else if (utf8) {
        s_DecodeUTF8(text);
    }
    // A mark that survived a first decoding (a doubly marked answer) is no text either.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
}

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
        s_DecodeAnswer(text, rec->HeaderString, true);
        text.remove(QChar(0));
        rec->Site = text;
        queue.AddFinishedKey(key);
        logApiLine(key, text);
        break;
    case TM_FINDING_API:
        // Finding answers are asked for in ISO-8859-1, which is what one that names no
        // charset is taken for; eBay still sends some in UTF-8 and says so.
        answerFile(QStringLiteral("xmllog_"), key, QStringLiteral(".xml"), text);
        s_DecodeAnswer(text, rec->HeaderString, false);
        rec->Site = text;
        queue.AddFinishedKey(key);
        logApiLine(key, text);
        break;
    case TM_SHOPPING_API:
        answerFile(QStringLiteral("sxmllog_"), key, QStringLiteral(".xml"), text);
        s_DecodeAnswer(text, rec->HeaderString, false);
        rec->Site = text;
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
        s_DecodeAnswer(text, rec->HeaderString, false);
        rec->Site = text;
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
