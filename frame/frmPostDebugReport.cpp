/*
 * Builds and runs the report dialog. s_ShowPostReport creates a new instance and fills its labels
 * and the stored e-mail address. It then shows the dialog over a disabled owner and blocks in
 * s_WaitForOwnedDialog until the dialog closes, after which it re-enables the owner and unloads
 * the dialog. The file-scope pointer g_dialog holds the instance only during that wait, and
 * instance() returns it. cmdSend_Click needs an existing report file that has not been sent and
 * either no address or a valid one; it stores the address in the settings data and posts the
 * report, while cmdShow_Click opens the file through the shell.
 */
#include "frame/frmPostDebugReport.h"

#include "common/files.h"
#include "common/shell.h"
#include "common/text.h"
#include "common/window.h"
#include "frame/debugreport.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/DataFile.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Windows line break, used doubled to separate paragraphs in the label texts and message boxes.
const QString kCrLf = QStringLiteral("\r\n");
// A QPointer, so it turns null by itself if the dialog is destroyed while it is set.
QPointer<frmPostDebugReport> g_dialog;

// The envelope beside the texts.
QPixmap mailPicture()
{
    // Drawn at run time on a 48 by 36 transparent pixmap: a filled rectangle inset 2 pixels from
    // the left and 4 from the top, and two lines from its upper corners meeting at (24, 22) to
    // form the flap.
    QPixmap pm(48, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 110), 2));
    p.setBrush(QColor(250, 246, 225));
    p.drawRect(QRectF(2, 4, 44, 29));
    p.drawLine(QPointF(2, 4), QPointF(24, 22));
    p.drawLine(QPointF(46, 4), QPointF(24, 22));
    return pm;
}

// Shared by the send and show buttons when the report file at path does not exist.
QString notFoundText(const QString& path)
{
    return QStringLiteral("Datei '") + path + QStringLiteral("' nicht gefunden.");
}

} // namespace

frmPostDebugReport::frmPostDebugReport(QWidget* parent) : OwnedDialog(parent)
{
    setObjectName(QStringLiteral("frmPostDebugReport"));
    setWindowTitle(QStringLiteral("Fehlerreport senden"));

    // Plain-text format makes characters such as angle brackets or ampersands in the texts show
    // literally instead of being read as rich text.
    const auto label = [this](const char* name, bool wrap) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(wrap);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    lbl0 = label("lbl0", true);
    QFont bold = lbl0->font();
    bold.setBold(true);
    lbl0->setFont(bold);
    lbl1 = label("lbl1", true);
    lbl2 = label("lbl2", true);
    lblDanke = label("lblDanke", true);
    Label1 = label("Label1", false);
    Label1->setText(QStringLiteral("Deine E-Mail-Adresse:"));
    txtEmail = new QLineEdit(this);
    txtEmail->setObjectName(QStringLiteral("txtEmail"));
    Label1->setBuddy(txtEmail);
    picMail = label("picMail", false);
    picMail->setPixmap(mailPicture());
    picMail->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    cmdSend = new QPushButton(QStringLiteral("Fehlerbericht &senden"), this);
    cmdSend->setObjectName(QStringLiteral("cmdSend"));
    // As the default button, cmdSend is pressed by Enter while focus is in the e-mail field.
    cmdSend->setDefault(true);
    cmdShow = new QPushButton(QStringLiteral("Fehlerbericht &anzeigen"), this);
    cmdShow->setObjectName(QStringLiteral("cmdShow"));
    cmdClose = new QPushButton(QStringLiteral("&Schließen"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    setCancelButton(cmdClose);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lbl0);
    texts->addSpacing(6);
    texts->addWidget(lbl1);
    texts->addSpacing(6);
    texts->addWidget(lbl2);
    texts->addSpacing(6);
    texts->addWidget(lblDanke);
    texts->addSpacing(8);
    auto* mail = new QHBoxLayout;
    mail->addWidget(Label1);
    mail->addWidget(txtEmail, 1);
    texts->addLayout(mail);

    auto* top = new QHBoxLayout;
    top->addWidget(picMail, 0, Qt::AlignTop);
    // Stretch factor 1 gives the text column all extra width, so the picture keeps its size.
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSend);
    buttons->addWidget(cmdShow);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The stretch keeps the buttons at the bottom when the window is taller than its content.
    layout->addStretch(1);
    layout->addLayout(buttons);

    setMinimumWidth(600);
    resize(600, 460);

    // With this as the context object, the connections are dropped when the dialog is destroyed.
    connect(cmdSend, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
    connect(cmdShow, &QPushButton::clicked, this, [this] { cmdShow_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

// Paragraphs are joined by two line breaks; the text names the report file that cmdShow_Click
// opens.
QString frmPostDebugReport::explanationText()
{
    return QStringLiteral("Bitte stelle sicher, daß keine anderen Programme wie Werbeblocker, Popupkiller, Firewalls o.ä. "
                          "den Internetempfang stören.")
           + kCrLf + kCrLf
           + QStringLiteral("Kobrinta ist abhängig vom Drittanbieter eBay. Es kann jederzeit vorkommen, daß Kobrinta "
                            "aufgrund von Umstellungen, Wartungsarbeiten oder technischen Problemen seitens eBay nicht "
                            "oder nur noch eingeschränkt funktioniert.")
           + kCrLf + kCrLf
           + QStringLiteral("Besonders wichtig ist, daß der Kobrinta Support zeitnah über Störungen informiert wird, um "
                            "schnelle Abhilfe anbieten zu können!")
           + QStringLiteral(" Du kannst helfen, indem Du einen Fehlerreport an den Kobrinta Support sendest.") + kCrLf
           + kCrLf + QStringLiteral("Die für die Meldung zusammengestellten Informationen liegen in der Datei '")
           + QStringLiteral("debug.txt")
           + QStringLiteral("' und können mit dem Button [Fehlerbericht anzeigen] eingesehen werden. Andere Daten werden "
                            "nicht übertragen!");
}

QString frmPostDebugReport::optionalText()
{
    return QStringLiteral("Die Eingabe Deiner E-Mail-Adresse ist optional. ")
           + QStringLiteral("Du kannst den Report selbstverständlich auch ohne Angabe Deiner E-Mail-Adresse versenden, "
                            "jedoch ist dann im Bedarfsfall keine Kontaktaufnahme mit Dir möglich.")
           + QStringLiteral(" In jedem Fall werden aber die Supportinformationen ausgewertet und bei weiteren "
                            "Entwicklungen berücksichtigt.");
}

frmPostDebugReport* frmPostDebugReport::instance()
{
    return g_dialog.data();
}

void frmPostDebugReport::s_ShowPostReport(QWidget* OwnerForm)
{
    // The owner is the top-level window of OwnerForm. Being a QPointer, it reads as null after the
    // wait if that window was destroyed meanwhile.
    QPointer<QWidget> owner = OwnerForm ? OwnerForm->window() : nullptr;
    // Created without a parent; the owner relation is set through setOwnerWindow instead. Each
    // call builds a fresh dialog.
    QPointer<frmPostDebugReport> d = new frmPostDebugReport;
    g_dialog = d;
    // The texts go in before the dialog is fitted to the screen and shows: fitted with empty
    // labels, a small screen would press the texts below their height.
    d->lbl0->setText(QStringLiteral("Kobrinta konnte die empfangenen Daten nicht korrekt auswerten!"));
    d->lbl1->setText(explanationText());
    d->lbl2->setText(optionalText());
    d->lblDanke->setText(QStringLiteral("Vielen Dank im Voraus für Deine Unterstützung!"));
    // Prefilled from the user/email entry, which cmdSend_Click writes back.
    d->txtEmail->setText(g_INIData.value(QStringLiteral("user"), QStringLiteral("email")));
    s_CenterFormOnMain(d);
    // The owner first: the window system takes it when the window is first shown.
    d->setOwnerWindow(owner);
    d->show();
    // Paints the dialog at once, before the owner is disabled and the wait begins.
    d->repaint();
    if (owner)
        s_DisableOwner(owner);
    s_SafeSetFocus(d->cmdSend);

    s_WaitForOwnedDialog(QPointer<OwnedDialog>(d.data()), false);

    if (owner) {
        s_EnableOwner(owner);
        s_SafeSetFocus(owner);
    }
    // Cleared before unloading, so instance() returns nullptr as soon as the wait is over.
    g_dialog = nullptr;
    // d is null here if the dialog was deleted during the wait.
    if (d)
        d->unloadForGood();
}

void frmPostDebugReport::cmdSend_Click()
{
    const QString P = f_DebugReportPath();
    // Without the file there is nothing to upload, so the handler stops with a notice.
    if (!f_FileExists(P)) {
        MsgBox(notFoundText(P), vbExclamation);
        return;
    }
    // Keeps the same report from being posted a second time.
    if (g_ErrorPool->DebugAlreadySent()) {
        MsgBox(QStringLiteral("Dieser Fehlerreport wurde bereits erfolgreich verschickt.") + kCrLf + kCrLf
                   + QStringLiteral("Vielen Dank für Deine Unterstützung!"),
               vbInformation);
        return;
    }
    const QString address = txtEmail->text();
    // What is checked is what is sent: the address without the blanks around it.
    if (!address.isEmpty() && !f_IsValidEMail(f_TrimBlanks(address))) {
        MsgBox(QStringLiteral("Bitte eine gültige Emailadresse eingeben"), vbOKOnly);
        s_SafeSetFocus(txtEmail);
        return;
    }
    // The address is stored as typed, untrimmed, and a null text is stored as an empty string.
    g_INIData.setValues(QStringLiteral("user"),
                        {{QStringLiteral("email"), address.isNull() ? QStringLiteral("") : address}});
    // Guarded so that close() runs only if the dialog still exists after the upload call returns.
    const QPointer<frmPostDebugReport> self = this;
    s_POSTdebugReport(f_TrimBlanks(address));
    if (self)
        close();
}

void frmPostDebugReport::cmdShow_Click()
{
    const QString P = f_DebugReportPath();
    // ShellExDoc opens the report with the program associated with its file type.
    if (f_FileExists(P))
        ShellExDoc(P, SW_SHOWNORMAL, nullptr);
    else
        MsgBox(notFoundText(P), vbExclamation);
}

void frmPostDebugReport::cmdClose_Click()
{
    // Closing the dialog lets the wait in s_ShowPostReport return.
    close();
}
