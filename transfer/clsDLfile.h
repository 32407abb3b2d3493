#pragma once
// One HTTP transfer as it lives in the transfer queue: what to fetch, how far it got and what
// came back. A plain record; the queue, the channels and the consumers fill it.
#include "common/datevalue.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class clsDLfile {
public:
    QString URL{};          // "" for the API kinds, whose address the request builder knows
    QString OrgURL{};       // URL as queued; failure log lines name it
    QString Site{};         // the answer body
    // The answer's bytes as received, until the dispatch has made them the Site; after that
    // only for a Finding answer whose text they are in UTF-8 (so the check parses them as they
    // came), else empty.
    QByteArray Body{};
    bool Finished = false;  // answer ready, or given up after the last retry
    bool Downloading = false;
    qint32 TransferMode = 0;
    QString ArticleNo{};
    QString CommandString{};  // "thumbview", "getitempic", the target path of a file, or ""
    QString HeaderString{};   // the answer's header lines, "Name: value" CR LF each
    qint32 DownloadSize = 0;
    qint32 DownloadedBytes = 0;
    qint16 RetryCount = 0;
    DateValue TimeStarted = 0;
    // Held 32 bits wide so that error numbers of the HTTP layer above 32767 survive.
    qint32 ErrorCode = 0;
    QString ErrorMsg{};
    qint16 WinsockPort = 0;  // the channel that carries the transfer
    QString Key{};
    qint32 Redirected = 0;
    qint16 DownloadPrio = 0;  // 0 normal, 1 high, 2 highest
    QString APIXMLInput{};
    QString APICallName{};
    qint16 APISiteID = 0;
    DateValue TimeoutTest = 0;     // last sign of life of the channel
    DateValue HeaderDoneTime = 0;  // when the answer header arrived
    qint32 APICompatibilityLevel = 0;
    qint16 APIRetries = 0;
};
