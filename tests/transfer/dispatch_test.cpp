/*
 * Checks DownloadFinished, which takes a queued record marked finished and turns its received
 * bytes into the record's Site text by the rules of its transfer mode. Along the way it writes
 * answer files when g_HtmlLog is set, logs a line and hands pictures to the UI, then keeps the
 * record with its key in the finished list, keeps it alone, or removes it. arrive() puts such a
 * record straight into g_DLbuffer without any transfer. decodedAsText redoes the decoding used
 * when the channel delivered text, one character a byte, and serves as the measure for Site.
 */
#include "common/xml.h"
#include "support/TransferFixture.h"
#include "transfer/dispatch.h"
#include "transfer/transferkinds.h"

#include <QFile>
#include <QStringDecoder>

namespace {

class Dispatch : public TransferFixture {
protected:
    // Queues a record of a kind as if its transfer had just completed with body.
    QString arrive(qint32 mode, const QByteArray& body, const QString& article = QString(),
                   const QString& command = QString(), const QString& headers = QString())
    {
        const QString key = g_DLbuffer->Add(QStringLiteral("http://127.0.0.1/x"), mode, article, command, 0, QString(),
                                            QString(), 0, 0, 0);
        const auto rec = g_DLbuffer->Item(key);
        // Both flags are set, as a channel leaves a record whose answer has fully arrived; the
        // headers go in raw, and the charset cases below show they steer the decoding.
        rec->Downloading = true;
        rec->Body = body;
        rec->HeaderString = headers;
        rec->Finished = true;
        return key;
    }
    QByteArray fileBytes(const QString& name) const
    {
        // Names without a leading slash are looked up in g_DataPath. A missing file reads as
        // "<missing>", so an expected empty body, as in the "trading empty" case, passes only when
        // the file exists and is empty.
        QFile f(name.startsWith('/') ? name : g_DataPath + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace

TEST_F(Dispatch, EachKindByItsRules)
{
    // Turns on the answer files, whose names carry the record key; NoAnswerFilesWithoutTheSwitch
    // checks that they stay absent when it is left off.
    g_HtmlLog = true;
    const QString binPath = dataDir.path() + "/file.bin";
    struct Case {
        const char* name;
        qint32 mode;
        QByteArray body;
        QString command;
        QString site;          // the record's answer afterwards (when it stays)
        bool finishedKey;      // waits in the finished list
        bool stays;            // the record is still queued
        QString answerFile;    // "" when none is written
    };
    // Traced from the table: the page's 0xA0 becomes a space, and the Trading body needs its
    // explicit length of 16 because of a NUL byte that is gone from Site. The Finding body is not
    // valid UTF-8, so it stays one character a byte. Pictures, "getitempic" shopping pictures,
    // files and counters leave the queue, and the upload stays without a finished key.
    const Case cases[] = {
        {"page", TM_HTML, QByteArray("a\xA0" "b\xE4"), "", QStringLiteral("a bä"), true, true, "htmllog_%1.htm"},
        {"trading", TM_TRADING_API, QByteArray("<r>\xC3\xA4\xE2\x82\xAC\0x\xC2\xB0</r>", 16), "",
         QStringLiteral("<r>ä€x°</r>"), true, true, "xmllog_%1.xml"},
        {"trading empty", TM_TRADING_API, QByteArray(), "", "", true, true, "xmllog_%1.xml"},
        {"finding", TM_FINDING_API, QByteArray("<r>\xE4\xC3\xA4</r>"), "", QStringLiteral("<r>äÃ¤</r>"), true, true,
         "xmllog_%1.xml"},
        {"shopping", TM_SHOPPING_API, QByteArray("<s/>"), "", "<s/>", true, true, "sxmllog_%1.xml"},
        {"shopping picture", TM_SHOPPING_API, QByteArray("<s/>"), "getitempic", "", false, false, "sxmllog_%1.xml"},
        {"discount", TM_PROMO, QByteArray("<p/>"), "", "<p/>", true, true, "xmllog_%1.xml"},
        {"picture", TM_PICTURE, QByteArray("\x89PNG\0\xFF", 6), "thumbview", "", false, false, ""},
        {"file", TM_BINARY, QByteArray("\x01\x80\xFF", 3), binPath, "", false, false, ""},
        {"counter", TM_COUNTER, QByteArray("1"), "", "", false, false, ""},
        {"counter 2", TM_COUNTER2, QByteArray("1"), "", "", false, false, ""},
        {"upload", TM_UPLOAD, QByteArray("RESULT=OK"), "", "RESULT=OK", false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = arrive(c.mode, c.body, "4711", c.command);
        DownloadFinished(key);
        // TakeFinishedKey both tests for the key and removes it, so keys of earlier cases do not
        // pile up in the finished list.
        EXPECT_EQ(g_DLbuffer->TakeFinishedKey(key), c.finishedKey);
        // An ASSERT, because Item(key) of a removed record would give no record to read Site from.
        ASSERT_EQ(g_DLbuffer->Exists(key), c.stays);
        if (c.stays) {
            EXPECT_EQ(g_DLbuffer->Item(key)->Site, c.site);
        }
        if (!c.answerFile.isEmpty()) {
            EXPECT_EQ(fileBytes(c.answerFile.arg(key)), c.body);  // as received
        }
        for (const char* pattern : {"htmllog_%1.htm", "xmllog_%1.xml", "sxmllog_%1.xml"}) {
            if (c.answerFile != pattern) {
                EXPECT_FALSE(QFile::exists(g_DataPath + QString::fromLatin1(pattern).arg(key)));
            }
        }
    }
    EXPECT_EQ(fileBytes(binPath), QByteArray("\x01\x80\xFF", 3));
    ASSERT_EQ(ui.pictures.size(), 1);
    EXPECT_EQ(ui.pictures[0].articleNo, "4711");
    EXPECT_EQ(ui.pictures[0].commandString, "thumbview");
    EXPECT_EQ(ui.pictures[0].bytes, QByteArray("\x89PNG\0\xFF", 6));
    ASSERT_EQ(ui.shoppingPics.size(), 1);
    EXPECT_EQ(ui.shoppingPics[0].first, "4711");
    EXPECT_EQ(ui.shoppingPics[0].second, "<s/>");
    // Seven are the cases with stays set: page, both Trading cases, Finding, shopping, discount
    // and upload.
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 7);  // the answers that wait for a consumer, and the upload
}

TEST_F(Dispatch, NoAnswerFilesWithoutTheSwitch)
{
    const QString key = arrive(TM_HTML, "<html/>");
    DownloadFinished(key);
    EXPECT_FALSE(QFile::exists(g_DataPath + "htmllog_" + key + ".htm"));
}

TEST_F(Dispatch, LogLines)
{
    // longXml is 127 characters (3 + 120 + 4), and first100 is its first 100, the most an XML log
    // line shows before "...".
    const QByteArray longXml = "<r>" + QByteArray(120, 'x') + "</r>";
    const QString first100 = "<r>" + QString(97, 'x');
    struct Case {
        qint32 mode;
        QByteArray body;
        QString line;  // %1 = key
    };
    // Sizes count decoded characters: the Trading body is 129 bytes, but its leading two bytes
    // decode to one "ä", giving size=128. XML lines end in "..." even for four-character answers,
    // while the HTML line shows its whole text with 0xA0 as a space.
    const Case cases[] = {
        {TM_HTML, "<b>\xA0</b>", "HTML RECEIVED size=8 key=%1\r\n<<< HTML START >>>\r\n<b> </b>\r\n<<< HTML END >>>"},
        {TM_TRADING_API, "\xC3\xA4" + longXml,
         "API REQUEST RECEIVED size=128 key=%1\r\n<<< XML START >>>\r\n" + QStringLiteral("ä") + first100.left(99)
             + "...\r\n<<< XML END >>>"},
        {TM_FINDING_API, longXml, "API REQUEST RECEIVED size=127 key=%1\r\n<<< XML START >>>\r\n" + first100
                                      + "...\r\n<<< XML END >>>"},
        {TM_SHOPPING_API, "<s/>", "API REQUEST RECEIVED size=4 key=%1\r\n<<< XML START >>>\r\n<s/>...\r\n<<< XML END >>>"},
        {TM_PROMO, "<p/>", "PROMO REQUEST RECEIVED size=4 key=%1\r\n<<< XML START >>>\r\n<p/>...\r\n<<< XML END >>>"},
        {TM_PICTURE, "GIF89", "PIC RECEIVED artno=4711 size=5 created=True key=%1"},
    };
    for (const Case& c : cases) {
        clearLog();
        const QString key = arrive(c.mode, c.body, "4711");
        DownloadFinished(key);
        EXPECT_EQ(logEntries(), QStringList{c.line.arg(key)});
    }
    // With the UI reporting no picture created the line says created=False, and an empty body logs
    // size=0.
    ui.pictureCreated = false;
    clearLog();
    const QString pic = arrive(TM_PICTURE, "", "12");
    DownloadFinished(pic);
    EXPECT_EQ(logEntries(), QStringList{"PIC RECEIVED artno=12 size=0 created=False key=" + pic});
    clearLog();
    const QString path = dataDir.path() + "/out.bin";
    // A binary record's command is its target path, which the log line names.
    const QString bin = arrive(TM_BINARY, "abc", "", path);
    DownloadFinished(bin);
    EXPECT_EQ(logEntries(), QStringList{"BIN RECEIVED file=" + path + " size=3 key=" + bin});
}

TEST_F(Dispatch, DecodesUtf8)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xC3\xA4", QStringLiteral("ä")},
        {"\xE2\x82\xAC", QStringLiteral("€")},
        {"\xC2\xB0", QStringLiteral("°")},
        {"\xC2\xA0", QString(QChar(0xA0))},
        {"\xCE\xA9", QStringLiteral("Ω")},
        {"\xE5\x8C\x97", QStringLiteral("北")},
        {"\xF0\x9F\x98\x80", QStringLiteral("😀")},
        {"a\xFF" "b", QStringLiteral("a\uFFFDb")},
    };
    for (const Case& c : cases) {
        // The bytes are first read one character a byte, as the channel handed text over, and
        // s_DecodeUTF8 then reads those characters again as UTF-8; a stray 0xFF becomes U+FFFD
        // while its neighbours stay.
        QString text = cp1252::decode(c.bytes);
        s_DecodeUTF8(text);
        EXPECT_EQ(text, c.text) << c.bytes.toHex().toStdString();
    }
}

// A Trading answer is UTF-8 whatever its header or declaration names; the other kinds keep
// their own rules for the same answer.
TEST_F(Dispatch, TradingAnswersAreUtf8WhateverCharsetTheyName)
{
    const QByteArray utf8 = "<a>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC</a>";
    const QByteArray latin = "<a>Gr\xFC\xDF" "e</a>";
    const QByteArray latinDeclared = "<?xml version='1.0' encoding='ISO-8859-1'?>" + utf8;
    const QString text = QStringLiteral("<a>Grüße €</a>");
    // What the UTF-8 bytes of text look like when every byte is taken as one character.
    const QString utf8ByteForByte = QStringLiteral("<a>GrÃ¼ÃŸe â‚¬</a>");
    const QString none;
    const QString named = QStringLiteral("Content-Type: text/xml; charset=%1\r\n");
    const QByteArray fourMarks = "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF";
    struct Case {
        qint32 mode;
        QString headers;
        QByteArray body;
        QString site;
    };
    // Trading always reads UTF-8: a named charset or an ISO-8859-1 declaration changes nothing,
    // the declaration stays in the text, and the Latin-1 bytes each become U+FFFD. Shopping,
    // Finding and HTML still go byte for byte here, and Promo follows its named charset. Leading
    // marks mean UTF-8 even where ISO-8859-1 is named.
    const Case cases[] = {
        {TM_TRADING_API, none, utf8, text},
        {TM_TRADING_API, named.arg("UTF-8"), utf8, text},
        {TM_TRADING_API, named.arg("ISO-8859-1"), utf8, text},
        {TM_TRADING_API, named.arg("\"windows-1252\""), utf8, text},
        {TM_TRADING_API, named.arg("koi8-r"), utf8, text},
        {TM_TRADING_API, none, latinDeclared, "<?xml version='1.0' encoding='ISO-8859-1'?>" + text},
        {TM_TRADING_API, named.arg("ISO-8859-1"), "\xEF\xBB\xBF" + utf8, text},
        {TM_TRADING_API, named.arg("ISO-8859-1"), latin, QStringLiteral("<a>Gr\uFFFD\uFFFDe</a>")},
        // The rest as before: by the charset named, else one character a byte.
        {TM_SHOPPING_API, named.arg("ISO-8859-1"), utf8, utf8ByteForByte},
        {TM_SHOPPING_API, none, utf8, utf8ByteForByte},
        {TM_PROMO, named.arg("UTF-8"), utf8, text},
        {TM_PROMO, named.arg("windows-1252"), latin, QStringLiteral("<a>Grüße</a>")},
        {TM_FINDING_API, named.arg("ISO-8859-1"), utf8, utf8ByteForByte},
        {TM_HTML, named.arg("UTF-8"), utf8, utf8ByteForByte},
        // However many byte-order marks lead an answer, none stays in its text.
        {TM_TRADING_API, none, fourMarks + utf8, text},
        {TM_FINDING_API, named.arg("ISO-8859-1"), fourMarks + utf8, text},
        {TM_SHOPPING_API, none, fourMarks + utf8, text},
        {TM_PROMO, none, fourMarks + "<?xml version='1.0' encoding='UTF-8'?>" + utf8,
         "<?xml version='1.0' encoding='UTF-8'?>" + text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.headers.toStdString() + " " + c.body.toHex().toStdString());
        const QString key = arrive(c.mode, c.body, "4711", QString(), c.headers);
        DownloadFinished(key);
        ASSERT_TRUE(g_DLbuffer->Exists(key));
        EXPECT_EQ(g_DLbuffer->Item(key)->Site, c.site);
    }
}

namespace {

// How an XML answer was decoded when the channel handed it over as text, one character a
// byte: what every reader of the answer saw, and must go on seeing. A Trading answer
// (utf8Always) is UTF-8 whatever it names.
QString decodedAsText(const QByteArray& body, const QString& headers, bool utf8Always)
{
    // The starting point is the text the channel used to produce, every byte one character.
    QString text = cp1252::decode(body);
    const QString bom = QStringLiteral("\u00EF\u00BB\u00BF");
    bool utf8 = utf8Always;
    // Any number of leading marks are stripped, and having one decides UTF-8 whatever charset is
    // named; for four marks the loop runs four times.
    if (text.startsWith(bom)) {
        while (text.startsWith(bom))
            text.remove(0, 3);
        utf8 = true;
    } else if (!utf8Always) {
        // Otherwise the charset comes from the headers or the text; names outside both lists, such
        // as koi8-r, leave utf8 false and the text one character a byte.
        const QString charset = f_AnswerCharset(headers, text);
        if (charset == "utf-8" || charset == "utf8")
            utf8 = true;
        else if (QStringList{"iso-8859-1", "iso8859-1", "latin1", "latin-1", "l1", "windows-1252", "cp1252",
                             "us-ascii", "ascii", "iso-8859-15"}.contains(charset))
            utf8 = false;
    }
    // Non-Trading answers switch to the UTF-8 reading only when every byte sequence is valid; a
    // body that declares UTF-8 but holds Latin-1 keeps its byte-for-byte text.
    if (utf8 && !utf8Always && !text.isEmpty()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder(cp1252::encode(text));
        if (!decoder.hasError())
            text = decoded;
    } else if (utf8) {
        text = QString::fromUtf8(cp1252::encode(text));
    }
    while (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

// Every kind's answer reads as it read when the channel handed over text, whatever the bytes;
// a Finding answer's document is the one its text loads to.
TEST_F(Dispatch, AnswersReadAsBeforeFromTheirBytes)
{
    // The bodies mix declarations that match and that contradict their bytes, one to four leading
    // marks, NUL bytes, two root elements and an empty answer.
    const QByteArray bodies[] = {
        "<a>plain ascii</a>",
        "<?xml version='1.0' encoding='UTF-8'?><a>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC</a>",
        "<?xml version='1.0' encoding='UTF-8'?><a>Gr\xFC\xDF" "e</a>",  // says UTF-8, is Latin-1
        "<?xml version='1.0' encoding='ISO-8859-1'?><a>Gr\xC3\xBC\xC3\x9F" "e</a>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a>Gr\xFC\xDF" "e \x80</a>",
        "<a>\xC3\xA4 \xED\xA0\x80</a>",
        "\xEF\xBB\xBF<a>\xC3\xA4</a>",
        "\xEF\xBB\xBF<a>\xE4</a>",
        "\xEF\xBB\xBF\xEF\xBB\xBF<a>\xC3\xA4</a>",
        "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF<a>\xC3\xA4</a>",
        "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF<a>\xE4</a>",
        QByteArray("<a>x\0\xC3\xA4</a>", 11),
        QByteArray("<?xml version='1.0' encoding='UTF-8'?><a>x</a>\0", 47),
        "<a/><b/>",
        "",
    };
    const QString headers[] = {QString(), "Content-Type: text/xml;charset=UTF-8\r\n",
                               "Content-Type: text/xml; charset=\"ISO-8859-1\"\r\n",
                               "Content-Type: text/xml; charset=koi8-r\r\n"};
    const qint32 modes[] = {TM_FINDING_API, TM_TRADING_API, TM_SHOPPING_API, TM_PROMO, TM_HTML};
    int fromBytes = 0;
    for (const QString& head : headers) {
        for (const QByteArray& body : bodies) {
            for (const qint32 mode : modes) {
                SCOPED_TRACE(head.toStdString() + " " + body.toHex().toStdString() + " " + std::to_string(mode));
                const QString key = arrive(mode, body, "4711", QString(), head);
                DownloadFinished(key);
                ASSERT_TRUE(g_DLbuffer->Exists(key));
                const auto rec = g_DLbuffer->Item(key);
                QString before;
                // What each mode read before: HTML one character a byte with 0xA0 as a space,
                // Trading always UTF-8 with NUL characters removed, the rest by decodedAsText's
                // charset rules.
                if (mode == TM_HTML)
                    before = cp1252::decode(body).replace(QChar(160), QLatin1Char(' '));
                else if (mode == TM_TRADING_API)
                    before = decodedAsText(body, head, true).remove(QChar(0));
                else
                    before = decodedAsText(body, head, false);
                EXPECT_EQ(rec->Site, before);
                // Only a Finding record may keep a non-empty Body, and every other record must
                // have emptied it; a kept Body must read as UTF-8 to exactly Site.
                if (mode != TM_FINDING_API || rec->Body.isEmpty()) {
                    EXPECT_TRUE(rec->Body.isEmpty());
                    continue;
                }
                ++fromBytes;
                EXPECT_EQ(QString::fromUtf8(rec->Body), rec->Site);
                XmlDocument asText;
                XmlDocument asBytes;
                // Loading the bytes and loading the text must succeed or fail alike, with the same
                // parse error, position and serialized document.
                EXPECT_EQ(asBytes.loadUtf8(rec->Body), asText.loadXML(rec->Site));
                EXPECT_EQ(asBytes.parseError().reason, asText.parseError().reason);
                EXPECT_EQ(asBytes.parseError().filepos, asText.parseError().filepos);
                EXPECT_EQ(asBytes.xml(), asText.xml());
            }
        }
    }
    // UTF-8 and ASCII answers take the short way, whoever names what.
    EXPECT_GE(fromBytes, 20);
}
