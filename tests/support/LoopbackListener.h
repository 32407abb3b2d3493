#pragma once
// The loopback test server's side inside its own thread: the listening socket and its connections.
#include <QObject>

class LoopbackServer;
class QTcpServer;

class LoopbackListener : public QObject {
    Q_OBJECT
public:
    explicit LoopbackListener(LoopbackServer* server);

    // Both run in the server thread (invoked across threads by LoopbackServer).
    quint16 listen();
    void shutdown();

private:
    void onNewConnection();

    LoopbackServer* m_server;
    QTcpServer* m_tcp = nullptr;
};
