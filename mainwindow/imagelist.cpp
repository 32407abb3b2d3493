/*
 * Maps picture keys to icons drawn from the SVG resources at ":/icons/<key>.svg". ilKeys fixes the
 * keys and their order, ilPosition turns a key into its place in that order, and ilIcon makes one
 * icon per key on first request and keeps it in a cache for the whole run. Each icon is backed by
 * SvgIconEngine, which renders the SVG anew for every size and mode asked for. ilPixmap and
 * programIcon only pass through ilIcon.
 */
#include "mainwindow/imagelist.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString resourcePath(const QString& key)
{
    // "watch", for example, becomes ":/icons/watch.svg".
    return QStringLiteral(":/icons/%1.svg").arg(key);
}

// Draws the SVG at whatever size a toolbar, menu or tray asks for, so the pictures stay sharp
// without a plugin being installed.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QString& path) : m_path(path) {}

    // Drawing goes through pixmap(), so a painted icon and a fetched pixmap get the same centring
    // and the same disabled look.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The image starts fully transparent, so whatever the SVG leaves undrawn stays
        // see-through.
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QSvgRenderer renderer(m_path);
            QPainter p(&img);
            // At its own proportions, as large as fits and centred: a notification area gives
            // its icons places wider than high at a large scale factor (44 x 22).
            QSizeF drawn = renderer.defaultSize().isEmpty() ? QSizeF(size) : QSizeF(renderer.defaultSize());
            // For example, a 16 x 16 drawing asked for at 44 x 22 scales to 22 x 22 and is placed
            // at x = (44 - 22) / 2 = 11, y = 0.
            drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
            renderer.render(&p, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
                                       drawn));
        }
        if (mode == QIcon::Disabled) {
            // The disabled look: grey and faint, as toolbar buttons show while busy.
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    // Halving both colour and alpha keeps each colour at or below its alpha, as
                    // the premultiplied format requires: if gray ≤ alpha, then gray/2 ≤ alpha/2,
                    // even with integer division.
                    const int a = qAlpha(line[x]) / 2;
                    const int g = qGray(line[x]) / 2;
                    line[x] = qRgba(g, g, g, a);
                }
            }
        }
        return QPixmap::fromImage(img);
    }

    // Only the path is copied, so each copy renders on its own.
    QIconEngine* clone() const override { return new SvgIconEngine(m_path); }

private:
    QString m_path;
};

} // namespace

// The order is part of the contract: ilPosition counts along it, so inserting a key moves every
// later key's position.
const QStringList& ilKeys()
{
    static const QStringList keys = {
        // header pictures
        QStringLiteral("watch_head"), QStringLiteral("picture_head"), QStringLiteral("thumb_head"),
        QStringLiteral("paypal_head"), QStringLiteral("bestoffer_head"), QStringLiteral("auctiontype_head"),
        QStringLiteral("sk_head"), QStringLiteral("remind_head"),
        // cell pictures
        QStringLiteral("paypal_accept"), QStringLiteral("shipcost_lookdesc"), QStringLiteral("shipcost_free"),
        QStringLiteral("selfpickup"), QStringLiteral("picture"), QStringLiteral("bestoffer"),
        QStringLiteral("watch"), QStringLiteral("gallery"), QStringLiteral("picindesc"),
        QStringLiteral("remind"), QStringLiteral("sk"), QStringLiteral("rabatt"),
        QStringLiteral("auction"), QStringLiteral("shop"), QStringLiteral("fixprice"),
        QStringLiteral("multiauction"), QStringLiteral("adtype"), QStringLiteral("second_chance"),
        // toolbar pictures
        QStringLiteral("mask_load"), QStringLiteral("mask_save"), QStringLiteral("mask_reset"),
        QStringLiteral("wizard"), QStringLiteral("settings"), QStringLiteral("stop"),
        QStringLiteral("help"), QStringLiteral("about"), QStringLiteral("tray"),
        QStringLiteral("selectall"), QStringLiteral("search"), QStringLiteral("refresh"),
        QStringLiteral("note"), QStringLiteral("bestprice"), QStringLiteral("delete"),
        QStringLiteral("watchlist"),
    };
    return keys;
}

int ilPosition(const QString& key)
{
    // indexOf gives -1 for a missing key, so the result is 0. "watch_head" gives 1.
    return static_cast<int>(ilKeys().indexOf(key)) + 1;
}

QIcon ilIcon(const QString& key)
{
    // The program icon's key is let through although ilKeys does not list it. Any other unknown
    // key gets a null icon and never enters the cache.
    if (key != QLatin1String("kobrinta") && ilPosition(key) == 0)
        return QIcon();
    // A function-local static: each key's engine is made once and no entry is ever removed.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QIcon(new SvgIconEngine(resourcePath(key))));
    return *it;
}

QPixmap ilPixmap(const QString& key, int size)
{
    const QIcon icon = ilIcon(key);
    // The size is used for both width and height. An unknown key gives a null pixmap.
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

QIcon programIcon()
{
    return ilIcon(QStringLiteral("kobrinta"));
}
