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

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void answerFile(const QString& prefix, const QString& key, const QString& ext, const QByteArray& body)
{
    if (g_HtmlLog)
        f_WriteFile(g_DataPath + prefix + key + ext, cp1252::decode(body));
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

bool isXmlAnswerKind(qint32 mode)
{
    return mode == TM_TRADING_API || mode == TM_FINDING_API || mode == TM_SHOPPING_API || mode == TM_PROMO;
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
    // The declaration stands at the very start of the document, behind byte-order marks at most.
    QString head = body.left(256);
    while (head.startsWith(QStringLiteral("\u00EF\u00BB\u00BF")))
        head.remove(0, 3);
    if (!head.startsWith(QLatin1String("<?xml")))
        return QString();
    const qsizetype end = head.indexOf(QLatin1String("?>"));
    if (end < 0)
        return QString();
    return parameterValue(head.left(end), QStringLiteral("encoding"));
}

QString f_DecodeAnswer(const QByteArray& body, const QString& headers, bool utf8Always, QByteArray* asUtf8)
{
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    QByteArray bytes = body;
    bool utf8 = utf8Always;
    if (bytes.startsWith(kByteOrderMark)) {
        // A server that marks what it passes on marks a marked answer again: every leading
        // mark goes.
        qsizetype marks = 0;
        while (body.sliced(marks).startsWith(kByteOrderMark))
            marks += 3;
        bytes = body.sliced(marks);
        utf8 = true;
    } else if (!utf8Always) {
        // The declaration stands within the first bytes; one character a byte is how the
        // charset lookup reads it.
        utf8 = charsetKind(f_AnswerCharset(headers, cp1252::decode(body.left(256)))) == AnswerCharset::Utf8;
    }
    QString text;
    // Whether QString::fromUtf8(bytes) is the text.
    bool utf8OfText = false;
    if (utf8 && !utf8Always && !bytes.isEmpty()) {
        // An answer that names UTF-8 but is none (a Latin-1 body under a stock declaration)
        // keeps its characters as they came rather than losing them to replacement marks.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(bytes);
        utf8OfText = !decoder.hasError();
        if (!utf8OfText)
            text = cp1252::decode(bytes);
    } else if (utf8) {
        text = QString::fromUtf8(bytes);
        utf8OfText = true;
    } else {
        text = cp1252::decode(bytes);
        // Only ASCII reads the same either way; asking costs a pass, so only when asked.
        utf8OfText = asUtf8 && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
    }
    // A mark that survived a first decoding is no text either.
    qsizetype marks = 0;
    while (marks < text.size() && text.at(marks) == QChar(0xFEFF))
        ++marks;
    if (marks > 0) {
        text.remove(0, marks);
        utf8OfText = false;
    }
    if (asUtf8)
        *asUtf8 = utf8OfText ? bytes : QByteArray();
    return text;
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
    // Trading answers are UTF-8, the other XML answers are decoded from their bytes by the
    // charset they name; the rest keep one character a byte.
    const QByteArray body = std::exchange(rec->Body, QByteArray());
    QString text;
    if (!isXmlAnswerKind(rec->TransferMode)) {
        text = cp1252::decode(body);
        rec->Site = text;
    }
    TransferEngine* engine = transferEngine();
    TransferUi* ui = engine ? engine->ui() : nullptr;

    switch (rec->TransferMode) {
    case TM_HTML:
        answerFile(QStringLiteral("htmllog_"), key, QStringLiteral(".htm"), body);
        text.replace(QChar(160), QLatin1Char(' '));
        rec->Site = text;
        queue.AddFinishedKey(key);
        f_AddLogFile(QStringLiteral("HTML RECEIVED size=") + QString::number(text.size()) + QStringLiteral(" key=")
                     + key + kCrLf + QStringLiteral("<<< HTML START >>>") + kCrLf + text + kCrLf
                     + QStringLiteral("<<< HTML END >>>"));
        break;
    case TM_PICTURE: {
        const QString articleNo = rec->ArticleNo;
        const bool created = ui && ui->pictureReceived(articleNo, rec->CommandString, body);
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
        answerFile(QStringLiteral("xmllog_"), key, QStringLiteral(".xml"), body);
        // Whatever charset a header or declaration names: the service writes UTF-8.
        text = f_DecodeAnswer(body, QString(), true);
        text.remove(QChar(0));
        rec->Site = text;
        queue.AddFinishedKey(key);
        logApiLine(key, text);
        break;
    case TM_FINDING_API:
        // Finding answers are asked for in ISO-8859-1, which is what one that names no
        // charset is taken for; eBay still sends some in UTF-8 and says so.
        answerFile(QStringLiteral("xmllog_"), key, QStringLiteral(".xml"), body);
        // The check parses the bytes themselves where they are the text's UTF-8, as good as
        // always, instead of converting the text back.
        text = f_DecodeAnswer(body, rec->HeaderString, false, &rec->Body);
        rec->Site = text;
        queue.AddFinishedKey(key);
        logApiLine(key, text);
        break;
    case TM_SHOPPING_API:
        answerFile(QStringLiteral("sxmllog_"), key, QStringLiteral(".xml"), body);
        text = f_DecodeAnswer(body, rec->HeaderString, false);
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
        answerFile(QStringLiteral("xmllog_"), key, QStringLiteral(".xml"), body);
        text = f_DecodeAnswer(body, rec->HeaderString, false);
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
