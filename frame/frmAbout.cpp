/*
 * Builds and shows an about box that does not wait for the user. All of its content sits on one
 * painted picture label. The constructor creates the labels and the button as children of that
 * picture and runs Form_Load, which fills the texts, places every child by hand and sizes the
 * picture and the window from the height of the wrapped text. s_ShowAbout disables the owner
 * window before the box is built and returns the box at once. Form_Unload, reached from closeEvent
 * and again from the destructor, enables that owner; clearing m_main makes the second call do
 * nothing. Pictures come from a replaceable source held in a function-local static, with drawn
 * pictures as the fallback.
 */
#include "frame/frmAbout.h"

#include "common/shell.h"
#include "common/window.h"
#include <QKeyEvent>
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "core/runtimeerror.h"
#include "platform/clock.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWindow>
#include <cmath>

#include <exception>

namespace {

// Layout in pixels: the picture is 500 wide, the logo square is 96, and a margin of 16 separates
// the logo, the texts and the edges. Form_Load derives every position from these three values.
constexpr int kPictureWidth = 500;
constexpr int kMargin = 16;
constexpr int kLogoSize = 96;

// Paints one of three named pictures onto a transparent pixmap of the requested size. Any other
// name returns that pixmap still transparent.
QPixmap drawnPicture(const QString& name, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("background")) {
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, QColor(0xf4, 0xf8, 0xfd));
        g.setColorAt(1, QColor(0xd6, 0xe4, 0xf4));
        p.fillRect(pm.rect(), g);
        p.setPen(QColor(0x9d, 0xb7, 0xd6));
        p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    } else if (name == QLatin1String("logo")) {
        // The rectangle is inset by 2 pixels so the antialiased edge is not clipped. The corner
        // radius is a fifth of the width, 18.4 for the 92-pixel inner square of the 96-pixel logo.
        const QRectF r = QRectF(pm.rect()).adjusted(2, 2, -2, -2);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(0x2f, 0x7d, 0xd1));
        g.setColorAt(1, QColor(0x12, 0x3f, 0x7a));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, r.width() / 5, r.width() / 5);
        QFont f = p.font();
        f.setBold(true);
        // The letter is 62 percent of the inner height, so int(92 * 0.62) = 57 pixels for the
        // logo.
        f.setPixelSize(int(r.height() * 0.62));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("K"));
    } else if (name == QLatin1String("decoration")) {
        // A price tag.
        QPainterPath tag;
        // Every tag point is a fraction of the size, so the shape scales. For the 96 by 48 that
        // Form_Load asks for, the point lies at x 4.8, the hole at x 28.8, and the symbol fills
        // the rightmost 55 percent.
        const double w = size.width(), h = size.height();
        tag.moveTo(w * 0.05, h * 0.5);
        tag.lineTo(w * 0.35, h * 0.15);
        tag.lineTo(w * 0.95, h * 0.15);
        tag.lineTo(w * 0.95, h * 0.85);
        tag.lineTo(w * 0.35, h * 0.85);
        tag.closeSubpath();
        p.setBrush(QColor(0xf2, 0xa9, 0x00));
        p.setPen(QPen(QColor(0xa8, 0x6e, 0x00), 1.5));
        p.drawPath(tag);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(w * 0.3, h * 0.5), h * 0.08, h * 0.08);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(int(h * 0.4));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(w * 0.4, 0, w * 0.55, h), Qt::AlignCenter, QStringLiteral("%"));
    }
    return pm;
}

// As a function-local static, the source exists before the first call and is shared by every box.
// An empty std::function means the drawn pictures are used.
frmAbout::PictureSource& pictureSource()
{
    static frmAbout::PictureSource source;
    return source;
}

QPixmap picture(const QString& name, const QSize& size)
{
    // A source, once set, answers every name, including names that drawnPicture does not know.
    return pictureSource() ? pictureSource()(name, size) : drawnPicture(name, size);
}

} // namespace

// The new source applies only to pictures made afterwards; a box already built keeps the pixmaps
// Form_Load gave it. Passing an empty function returns to the drawn pictures.
void frmAbout::setPictureSource(PictureSource source)
{
    pictureSource() = std::move(source);
}

QString frmAbout::makerLines(int year)
{
    // Each line ends in CR LF, so the result ends in a line break. Form_Load adds one more, which
    // leaves a blank line before the disclosure. The year fills %1 as given, with no range check.
    return QStringLiteral("Kobrinta - die Schnäppchensuche für eBay\r\n")
        + QStringLiteral("Copyright © 2004-%1 Kobrinta-Projekt\r\n").arg(year)
        + QStringLiteral("Alle Rechte vorbehalten.\r\n");
}

frmAbout::frmAbout(QWidget* parent)
    : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Kobrinta"));
    // Closing deletes the box. The destructor's Form_Unload then finds m_main already cleared by
    // closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);

    // Picture1 is the parent of every other control, so the painted background lies under them and
    // Form_Load positions them in its coordinates.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    lblProductName = new QLabel(Picture1);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblTextCoop = new QLabel(Picture1);
    lblTextCoop->setObjectName(QStringLiteral("lblTextCoop"));
    lblTextCoop->setWordWrap(true);
    Image1 = new QLabel(Picture1);
    Image1->setObjectName(QStringLiteral("Image1"));
    imgKobrintaLogo = new QLabel(Picture1);
    imgKobrintaLogo->setObjectName(QStringLiteral("imgKobrintaLogo"));
    imgKobrintaLogo->setCursor(Qt::PointingHandCursor);
    // Clicks on the logo reach this box's eventFilter instead of needing a subclass.
    imgKobrintaLogo->installEventFilter(this);
    cmdOK = new QPushButton(QStringLiteral("&OK"), Picture1);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // OK only closes the box; closeEvent then enables the owner.
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);

    // Form_Load runs only after every child exists, because it sets their texts and geometry.
    Form_Load();
}

frmAbout::~frmAbout()
{
    // Also when the box goes without being closed (the program unloads all windows, or the
    // box failed to load): the main window must never stay disabled.
    Form_Unload();
}

void frmAbout::Form_Load()
{
    lblProductName->setText(QStringLiteral("Kobrinta v") + g_VersionString + QStringLiteral(" (Sprachmodul #")
                            + QString::number(g_SMVersion) + QStringLiteral(")"));
    // The enlarged font changes the name's height, which the layout below reads from sizeHint, so
    // the font must be set first.
    QFont bold = lblProductName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblProductName->setFont(bold);
    lblTextCoop->setText(makerLines(Clock::now().date().year()) + QStringLiteral("\r\n")
                         + QStringLiteral("Wenn Sie innerhalb der Software Kobrinta auf Links zu verschiedenen Händlern "
                                          "klicken und einen Kauf tätigen, kann dies dazu führen, dass der Betreiber "
                                          "dieser Software eine Provision erhält. Zu den Partnerprogrammen und "
                                          "Zugehörigkeiten gehört unter anderem das eBay Partner Network."));

    // The picture carries everything; its height follows the wrapped texts, so nothing is cut
    // off whatever font the desktop gives.
    const int textLeft = kMargin + kLogoSize + kMargin;
    // With the constants, textLeft is 16 + 96 + 16 = 128 and textWidth is 500 - 128 - 16 = 356.
    const int textWidth = kPictureWidth - textLeft - kMargin;
    imgKobrintaLogo->setPixmap(picture(QStringLiteral("logo"), QSize(kLogoSize, kLogoSize)));
    imgKobrintaLogo->setGeometry(kMargin, kMargin, kLogoSize, kLogoSize);
    Image1->setPixmap(picture(QStringLiteral("decoration"), QSize(kLogoSize, kLogoSize / 2)));
    // The decoration sits under the logo at y 128 and is 96 by 48, so its bottom() is 175 and the
    // content reaches at least 176.
    Image1->setGeometry(kMargin, kMargin + kLogoSize + kMargin, kLogoSize, kLogoSize / 2);
    const int nameHeight = lblProductName->sizeHint().height();
    lblProductName->setGeometry(textLeft, kMargin, textWidth, nameHeight);
    const int coopTop = kMargin + nameHeight + kMargin / 2;
    // heightForWidth gives a wrapped height because lblTextCoop has word wrap on; here it is the
    // height at 356 pixels in the current font.
    const int coopHeight = lblTextCoop->heightForWidth(textWidth);
    lblTextCoop->setGeometry(textLeft, coopTop, textWidth, coopHeight);
    // The button is at least 90 pixels wide, whatever the style's hint.
    const QSize buttonSize = cmdOK->sizeHint().expandedTo(QSize(90, 0));
    const int contentBottom = qMax(coopTop + coopHeight, Image1->geometry().bottom() + 1);
    // For example, text ending at y 250 and a 30-pixel button give a picture height of 250 + 16 +
    // 30 + 16 = 312.
    const int pictureHeight = contentBottom + kMargin + buttonSize.height() + kMargin;
    Picture1->setPixmap(picture(QStringLiteral("background"), QSize(kPictureWidth, pictureHeight)));

    // Picture 4 pixels in from the top and left, the window the picture plus a small frame,
    // the button centred under the texts (the old 10-twip nudge kept, in pixels).
    Picture1->setGeometry(4, 4, kPictureWidth, pictureHeight);
    // The window adds 4 pixels on each side: it is 508 wide and pictureHeight + 8 high. The fixed
    // size stops the hand-made layout from being stretched.
    setFixedSize(kPictureWidth + 8, pictureHeight + 8);
    // Ten twips are converted to pixels and rounded. If f_TwipsPerPixelY returns 15, then 10 / 15
    // rounds to 1 pixel.
    const int nudge = int(std::lround(10.0 / f_TwipsPerPixelY()));
    cmdOK->setGeometry(kPictureWidth / 2 - buttonSize.width() / 2 + nudge,
                       pictureHeight - kMargin - buttonSize.height(), buttonSize.width(), buttonSize.height());
    // Centring needs the final size, so it comes after setFixedSize.
    s_CenterFormOnMain(this);
}

void frmAbout::Form_Unload()
{
    // m_main is a QPointer, so an owner deleted in the meantime reads as null and is not touched.
    if (m_main)
        s_EnableOwner(m_main);
    m_main = nullptr;
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // Enter presses "&OK", Esc closes the box.
    if (f_HandleDialogKey(this, event, nullptr)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the logo opens the browser; presses and other buttons fall
    // through to the base class.
    if (watched == imgKobrintaLogo && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The address opened is whatever HTML key 10 returns.
        s_RequestBrowser(f_GetHTMLkeyResult(10, QString()));
        // Returning true consumes the release.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

frmAbout* frmAbout::s_ShowAbout(QWidget* mainWindow)
{
    // window() climbs to the top-level window, so passing any child of the main window disables
    // the whole window.
    QWidget* owner = mainWindow ? mainWindow->window() : nullptr;
    // The owner is disabled before the box exists, so no input reaches it while the box is being
    // built.
    if (owner)
        s_DisableOwner(owner);
    frmAbout* box = nullptr;
    try {
        box = new frmAbout;
        // m_main is set before show, so every later close or destruction enables this owner.
        box->m_main = owner;
        if (owner) {
            // winId forces native windows, so that both windowHandle calls can yield a window for
            // setTransientParent, which keeps the box above its owner.
            box->winId();
            owner->winId();
            if (box->windowHandle() && owner->windowHandle())
                box->windowHandle()->setTransientParent(owner->windowHandle());
        }
        box->show();
        // raise is skipped on the offscreen platform.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            box->raise();
        box->activateWindow();
        // The box is returned while still open; nothing here waits for it.
        return box;
    } catch (const std::exception& e) {
        // The box is gone or half made: without this the main window would stay disabled
        // with nothing on screen to enable it again.
        delete box;
        // box is still null when the constructor throws, so the destructor cannot enable the
        // owner; the owner is therefore enabled here directly.
        if (owner)
            s_EnableOwner(owner);
        RuntimeError error;
        error.description = QString::fromLocal8Bit(e.what());
        s_HandleRuntimeError(QStringLiteral("frmAbout"), QString(), error);
        // Callers receive nullptr when the box could not be built.
        return nullptr;
    }
}
