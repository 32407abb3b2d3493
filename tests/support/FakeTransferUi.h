/*
 * Implements TransferUi by appending each call's arguments to a public list, or bumping a counter,
 * in call order, so a test can read back what the transfer engine asked of the main window.
 */
#pragma once
// Records what the transfer engine asks of the main window.
#include "transfer/TransferUi.h"

#include <QList>
#include <QPair>
#include <QStringList>

class FakeTransferUi final : public TransferUi {
public:
    void s_ShowStatusText(const QString& text) override { statusTexts << text; }
    void s_SetStopButton(bool enabled) override { stopButton << enabled; }
    void s_ResetLoadingThumbs() override { ++thumbResets; }
    bool pictureReceived(const QString& articleNo, const QString& commandString, const QByteArray& bytes) override
    {
        pictures << Picture{articleNo, commandString, bytes};
        // Returns pictureCreated, so a test can make the window report that the bytes gave no
        // picture.
        return pictureCreated;
    }
    void pictureFailed(const QString& articleNo) override { failedPictures << articleNo; }
    void s_ReceivedGetShoppingItemPic(const QString& articleNo, const QString& text) override
    {
        shoppingPics << qMakePair(articleNo, text);
    }

    struct Picture {
        QString articleNo;
        QString commandString;
        QByteArray bytes;
    };
    QStringList statusTexts;
    QList<bool> stopButton;
    int thumbResets = 0;
    QList<Picture> pictures;
    bool pictureCreated = true;
    QStringList failedPictures;
    QList<QPair<QString, QString>> shoppingPics;
};
