#pragma once
// The thumbnail maker: decodes received picture bytes and scales them down to a limit, once,
// at arrival, so that drawing a cell only has to deserialise the result. It never shows
// anything, so it is a plain object; its picture picThumb is the scratch picture callers take
// the result from. One instance serves the program (thumbnailMaker()).
#include <QByteArray>
#include <QImage>
#include <QtGlobal>

class frmThumbnail {
public:
    // Why the last CreateThumbnail gave false.
    enum class Failure {
        None,
        NotAPicture,   // the bytes do not decode (an error page, a cut-off transfer, garbage)
        EmptyPicture,  // a picture of exactly 1 x 1 pixel: the server's way of saying "none"
    };

    // Decodes the picture and, when it is wider than nWidth or higher than nHeight (-1 = no
    // limit), scales it smoothly down to (nWidth, nHeight); a -1 side follows the aspect
    // ratio. Pictures are never enlarged. True with the result in picThumb; false with
    // picThumb empty for bytes that do not decode and for a 1 x 1 picture.
    bool CreateThumbnail(const QByteArray& sPicStringBuffer, qint32 nWidth, qint32 nHeight);
    // Decodes the bytes into the working picture and reports its size in pixels. result is
    // false for bytes that do not decode and for a 1 x 1 picture (whose size is still given).
    void LoadPicFromBufferX(const QByteArray& sPicStringBuffer, qint32& lWidth, qint32& lHeight, bool& result);

    Failure lastFailure() const { return m_failure; }

    QImage picThumb;

private:
    QImage m_loaded;
    Failure m_failure = Failure::None;
};

// The program's one thumbnail maker, made on first use.
frmThumbnail& thumbnailMaker();
