#pragma once
// The transfer engine's home: the main window owns one. It holds the channel pool and the
// window's services that the queue, the scheduler, the waits and the dispatch reach through
// transferEngine(), and it is where the stop button lands.
#include <QObject>
#include <QString>
#include <memory>

class TransferChannels;
class TransferUi;

class TransferEngine : public QObject {
    Q_OBJECT
public:
    explicit TransferEngine(QObject* parent = nullptr);
    ~TransferEngine() override;

    void setChannels(std::unique_ptr<TransferChannels> channels);
    TransferChannels* channels() const { return m_channels.get(); }
    // Not owned; may be null.
    void setUi(TransferUi* ui) { m_ui = ui; }
    TransferUi* ui() const { return m_ui; }

    // Busy channels, and of them those carrying Trading, Shopping, discount-search and
    // Finding calls.
    qint32 f_CountOpenHTTPPorts(qint32& lRunningAPIcalls, qint32& lRunningSHOPPINGcalls,
                                qint32& lRunningPROMOcalls, qint32& lRunningFINDINGAPIcalls) const;
    qint32 f_CountOpenHTTPPorts() const;

    // The stop button and Esc: stops every transfer when any are queued, then sets
    // g_UserCancel, which thereby survives the stop.
    void STOPclick();

    // A transfer that will not be tried again: a picture marks its row and goes, a counter
    // request goes, every other kind is finished with its error for its waiting consumer.
    void s_GiveUpTransfer(const QString& key);

signals:
    // The user asked to stop; waits wake at once.
    void cancelRequested();

private:
    std::unique_ptr<TransferChannels> m_channels;
    TransferUi* m_ui = nullptr;
};

// The engine of the running program (the last one made), or nullptr.
TransferEngine* transferEngine();
