/*
 * Accepts connections on a localhost port chosen by the system and makes each one a child
 * LoopbackConnection numbered by the server; shutdown closes the listener and deletes every
 * remaining connection.
 */
#include "support/LoopbackListener.h"

#include "support/LoopbackConnection.h"
#include "support/LoopbackServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

LoopbackListener::LoopbackListener(LoopbackServer* server) : m_server(server) {}

quint16 LoopbackListener::listen()
{
    m_tcp = new QTcpServer(this);
    connect(m_tcp, &QTcpServer::newConnection, this, &LoopbackListener::onNewConnection);
    // Port 0 asks for any free port; a returned 0 means listening failed.
    if (!m_tcp->listen(QHostAddress::LocalHost, 0))
        return 0;
    return m_tcp->serverPort();
}

void LoopbackListener::onNewConnection()
{
    // One signal may stand for several sockets, so all pending ones are taken.
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        const int number = m_server->connectionOpened();
        new LoopbackConnection(socket, m_server, number, this);
    }
}

void LoopbackListener::shutdown()
{
    if (m_tcp)
        m_tcp->close();
    const QList<LoopbackConnection*> connections = findChildren<LoopbackConnection*>(Qt::FindDirectChildrenOnly);
    for (LoopbackConnection* c : connections)
        c->closeNow();
    qDeleteAll(connections);
}
