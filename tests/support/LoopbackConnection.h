#pragma once
// One accepted connection of the loopback test server: reads HTTP/1.1 requests (Content-Length
// bodies), asks the server for the scripted answer and plays it (delay, drip, hang, close, raw
// bytes in pieces, an endless body).
// Lives in the server thread; requests on one connection are answered one after the other.
#include "support/LoopbackRequest.h"
#include "support/LoopbackResponse.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class LoopbackServer;
class QTcpSocket;

class LoopbackConnection : public QObject {
    Q_OBJECT
public:
    LoopbackConnection(QTcpSocket* socket, LoopbackServer* server, int number, QObject* parent);
    ~LoopbackConnection() override;

    // Drops the connection at once, without notifying anybody (server shut-down).
    void closeNow();

private:
    void onReadyRead();
    void onDisconnected();
    void processNext();
    void play();
    void sendNextChunk();
    void sendNextPiece();
    void sendEndless();
    void answered();
    void sendErrorAndClose(int status);

    QTcpSocket* m_socket;
    LoopbackServer* m_server;
    int m_number;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_closed = false;
    bool m_clientWantsClose = false;
    LoopbackResponse m_response;
    QByteArray m_pending; // body bytes still to drip
    QList<QByteArray> m_pieces; // pieces of a raw answer still to send
    QTimer m_timer;
};
