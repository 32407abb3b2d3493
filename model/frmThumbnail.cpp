/*
 * Decodes received picture bytes and scales them into a thumbnail. CreateThumbnail calls
 * LoadPicFromBufferX, which leaves the decoded picture in m_loaded; CreateThumbnail then takes it
 * out, clears m_loaded, scales when a limit is exceeded and converts into picThumb. The reason for
 * any false result is recorded in m_failure.
 */
#include "model/frmThumbnail.h"

#include <QBuffer>
#include <QImageReader>

void frmThumbnail::LoadPicFromBufferX(const QByteArray& sPicStringBuffer, qint32& lWidth, qint32& lHeight,
                                      bool& result)
{
    // Reset first so that a failure leaves a zero size and no picture from an earlier call.
    result = false;
    lWidth = 0;
    lHeight = 0;
    m_loaded = QImage();
    if (sPicStringBuffer.isEmpty())
        return;
    // QBuffer wants a non-const QByteArray, so the input is copied.
    QByteArray bytes = sPicStringBuffer;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format comes from the bytes; a received picture's address says nothing reliable.
    reader.setDecideFormatFromContent(true);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return;
    lWidth = picture.width();
    lHeight = picture.height();
    // The 1 x 1 size is still reported so that CreateThumbnail can tell EmptyPicture from
    // NotAPicture.
    if (lWidth == 1 && lHeight == 1)
        return;
    m_loaded = std::move(picture);
    result = true;
}

bool frmThumbnail::CreateThumbnail(const QByteArray& sPicStringBuffer, qint32 nWidth, qint32 nHeight)
{
    picThumb = QImage();
    qint32 width = 0;
    qint32 height = 0;
    bool loaded = false;
    LoadPicFromBufferX(sPicStringBuffer, width, height, loaded);
    if (!loaded) {
        m_failure = width == 1 && height == 1 ? Failure::EmptyPicture : Failure::NotAPicture;
        return false;
    }
    QImage result = m_loaded;
    m_loaded = QImage();
    const bool tooWide = nWidth != -1 && width > nWidth;
    const bool tooHigh = nHeight != -1 && height > nHeight;
    if (tooWide || tooHigh) {
        qint32 w = nWidth;
        qint32 h = nHeight;
        // With one side limited, the other follows the aspect ratio: 800 x 600 with limits (-1,
        // 150) gives w = round(800 * 150 / 600) = 200. With both limits set, both are used as
        // given.
        if (w == -1)
            w = qRound(double(width) * h / height);
        else if (h == -1)
            h = qRound(double(height) * w / width);
        // A side that rounds to 0 ends as NotAPicture; for example 1000 x 1 scaled to width 100
        // gives h = round(0.1) = 0.
        if (w < 1 || h < 1) {
            m_failure = Failure::NotAPicture;
            return false;
        }
        result = result.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // A plain bitmap of the picture's own size, whatever the decoder handed over.
    picThumb = result.convertToFormat(result.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picThumb.isNull()) {
        m_failure = Failure::NotAPicture;
        return false;
    }
    m_failure = Failure::None;
    return true;
}

// Created on the first call and shared by every caller afterwards.
frmThumbnail& thumbnailMaker()
{
    static frmThumbnail maker;
    return maker;
}
