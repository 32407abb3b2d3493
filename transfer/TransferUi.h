#pragma once
// What the transfer engine asks of the main window. Every member has a do-nothing default so
// that the engine runs without a window (tests, start-up).
#include <QByteArray>
#include <QString>

class TransferUi {
public:
    virtual ~TransferUi() = default;

    virtual void s_ShowStatusText(const QString& text) { Q_UNUSED(text); }
    // Switching it off also clears g_UserCancel (the engine makes sure of that itself).
    virtual void s_SetStopButton(bool enabled) { Q_UNUSED(enabled); }
    // Picture cells still marked as loading go back to "not loaded".
    virtual void s_ResetLoadingThumbs() {}
    // A picture of an article arrived: thumbnail into the grid row and the watch list, and
    // into the thumbnail viewer when it shows that article. True when a thumbnail was made.
    virtual bool pictureReceived(const QString& articleNo, const QString& commandString,
                                 const QByteArray& bytes)
    {
        Q_UNUSED(articleNo);
        Q_UNUSED(commandString);
        Q_UNUSED(bytes);
        return false;
    }
    // A picture could not be fetched after every retry: the row is marked loaded without a
    // picture and a viewer that waits for it closes.
    virtual void pictureFailed(const QString& articleNo) { Q_UNUSED(articleNo); }
    // A Shopping answer asked for with "getitempic".
    virtual void s_ReceivedGetShoppingItemPic(const QString& articleNo, const QString& text)
    {
        Q_UNUSED(articleNo);
        Q_UNUSED(text);
    }
};
