/*
 * Edits the program settings held in the g_ globals. The constructor builds the group boxes, wires
 * each control to its handler and runs Form_Load, which copies the globals into the controls and
 * sets which proxy fields are enabled. f_SaveOptions checks the typed numbers, writes every global
 * and pushes grid changes through gridWindowSeam. It runs from the OK check that f_Settings passes
 * to runOwned, and also from the connection test, so a test saves the options even if the dialog
 * is cancelled afterwards. Proxy types and reminder lead times come from two static lists whose
 * item data carries the stored code or the minutes.
 */
#include "frame/frmOptions.h"

#include "common/numbers.h"
#include "common/shell.h"
#include "common/window.h"
#include "frame/GridWindowSeam.h"
#include "frame/frmGridFields.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "frame/languagemoduledownload.h"
#include "core/runtimeerror.h"
#include "core/settings.h"
#include "platform/messagebox.h"
#include "transfer/TransferEngine.h"
#include "transfer/TransferUi.h"
#include "transfer/requests.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The password box shows a "*" for each character, as users of the program know it.
class StarPasswordStyle final : public QProxyStyle {
public:
    // Only the password-character hint is changed; every other hint comes from the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Sets the object name and returns the widget, so creating and naming fit in one expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* label(const char* name, const QString& text, QWidget* buddy)
{
    auto* l = named(new QLabel(text), name);
    l->setBuddy(buddy);
    return l;
}

void reportRuntimeError(const char* procName, const std::exception& e)
{
    RuntimeError error;
    error.description = QString::fromLocal8Bit(e.what());
    s_HandleRuntimeError(QString::fromLatin1(procName), QString(), error);
}

// A whole number within [low, high] typed in a text box, or nothing.
bool numberIn(const QString& text, qint32 low, qint32 high, qint32& value)
{
    // Text that is not a non-negative whole number fails before the range check.
    if (!f_IsNonNegativeLong(text))
        return false;
    // value is written even when the number is out of range, so callers should use it only when
    // the result is true.
    value = f_ToLong(text);
    return value >= low && value <= high;
}

// A lead time that is none of the list's, as "45 Minuten", among the others by its minutes
// ("Keine Erinnerung" stays first).
void addOwnReminder(QComboBox* combo, qint32 minutes)
{
    // The new item is appended at the end when no listed lead time is longer.
    int at = combo->count();
    for (int i = 0; i < combo->count(); ++i) {
        const qint32 m = combo->itemData(i).toInt();
        // The -1 entry is skipped, so it stays first. For 45 minutes the search stops at the
        // 60-minute entry at index 6, and the new item goes in before it. A value of 1 becomes "1
        // Minute" at index 1.
        if (m != -1 && m > minutes) {
            at = i;
            break;
        }
    }
    const QString text = minutes == 1 ? QStringLiteral("1 Minute") : QStringLiteral("%1 Minuten").arg(minutes);
    combo->insertItem(at, text, minutes);
}

} // namespace

const QList<frmOptions::ProxyType>& frmOptions::proxyTypes()
{
    // Each entry pairs the shown text with the stored type code. The combo lists them in this
    // order.
    static const QList<ProxyType> list = {
        {"WebStandard", 3}, {"IE Einstellung verwenden", 6}, {"Socks4", 1},
        {"Socks4a", 5},     {"Socks5", 2},                   {"Relay", 4},
    };
    return list;
}

const QList<frmOptions::ReminderChoice>& frmOptions::reminderChoices()
{
    // -1 stands for no reminder; the other values are minutes, so 1440 is one day.
    static const QList<ReminderChoice> list = {
        {"Keine Erinnerung", -1}, {"5 Minuten", 5},    {"10 Minuten", 10},   {"15 Minuten", 15},
        {"30 Minuten", 30},       {"1 Stunde", 60},    {"2 Stunden", 120},   {"4 Stunden", 240},
        {"8 Stunden", 480},       {"12 Stunden", 720}, {"1 Tag", 1440},      {"2 Tage", 2880},
    };
    return list;
}

frmOptions::frmOptions(QWidget* parent)
    : OwnedDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Optionen"));
    QFont f = font();
    // The font family is set on the dialog, so every child inherits it.
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);

    // " Suchmaske "
    auto* frameMask = named(new QGroupBox(QStringLiteral(" Suchmaske ")), "FrameSearchMask");
    chkSaveMaskOnExit = named(new QCheckBox(QStringLiteral("Suchmaske bei Programmende speichern")), "chkSaveMaskOnExit");
    cmdClearHistory = named(new QPushButton(QStringLiteral("Suchtext-Historie löschen ...")), "cmdClearHistory");
    {
        auto* l = new QVBoxLayout(frameMask);
        l->addWidget(chkSaveMaskOnExit);
        auto* row = new QHBoxLayout;
        row->addWidget(cmdClearHistory);
        row->addStretch();
        l->addLayout(row);
    }

    // " Sonstiges "
    auto* frameMisc = named(new QGroupBox(QStringLiteral(" Sonstiges ")), "FrameMisc");
    chkCheckForUpdates = named(new QCheckBox(QStringLiteral("Bei neuen Programmversionen informieren")), "chkCheckForUpdates");
    comboDefaultReminder = named(new QComboBox, "comboDefaultReminder");
    {
        auto* l = new QGridLayout(frameMisc);
        l->addWidget(chkCheckForUpdates, 0, 0, 1, 3);
        l->addWidget(label("Label7", QStringLiteral("Erinnerung vor Auktionsende:"), comboDefaultReminder), 1, 0);
        l->addWidget(comboDefaultReminder, 1, 1);
        l->setColumnStretch(2, 1);
    }

    // " Artikelliste "
    auto* frameList = named(new QGroupBox(QStringLiteral(" Artikelliste ")), "FrameList");
    txtGridRowHeight = named(new QLineEdit, "txtGridRowHeight");
    txtGridFontSize = named(new QLineEdit, "txtGridFontSize");
    // Wide enough for five digits plus room for the frame.
    for (QLineEdit* e : {txtGridRowHeight, txtGridFontSize})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    chkOpenItemWithOneClick = named(new QCheckBox(QStringLiteral("Artikel aus der Liste auch über einfachen Klick öffnen")), "chkOpenItemWithOneClick");
    chkManyHits = named(new QCheckBox(QStringLiteral("Hinweismeldung bei mehr als 10.000 Treffern")), "chkManyHits");
    chkShowCurrencyinEURO = named(new QCheckBox(QStringLiteral("Ausländische Währungen in EURO umrechnen")), "chkShowCurrencyinEURO");
    chkLoadXLLPicture = named(new QCheckBox(QStringLiteral("Größere Bildansicht laden, wenn Maus über Vorschaubild")), "chkLoadXLLPicture");
    cmdFieldSelection = named(new QPushButton(QStringLiteral("Feldauswahl...")), "cmdFieldSelection");
    {
        auto* l = new QGridLayout(frameList);
        l->addWidget(label("Label6", QStringLiteral("Zeilenhöhe:"), txtGridRowHeight), 0, 0);
        l->addWidget(txtGridRowHeight, 0, 1);
        l->addWidget(label("Label8", QStringLiteral("Schriftgröße:"), txtGridFontSize), 1, 0);
        l->addWidget(txtGridFontSize, 1, 1);
        l->setColumnStretch(2, 1);
        l->addWidget(chkOpenItemWithOneClick, 2, 0, 1, 3);
        l->addWidget(chkManyHits, 3, 0, 1, 3);
        l->addWidget(chkShowCurrencyinEURO, 4, 0, 1, 3);
        l->addWidget(chkLoadXLLPicture, 5, 0, 1, 3);
        auto* row = new QHBoxLayout;
        row->addWidget(cmdFieldSelection);
        row->addStretch();
        l->addLayout(row, 6, 0, 1, 3);
    }

    // " Browser "
    auto* frameBrowser = named(new QGroupBox(QStringLiteral(" Browser ")), "FrameBrowser");
    // Both radio buttons share one object name and differ only by their Index property. As
    // children of the same group box they exclude each other.
    optBrowserIE = named(new QRadioButton(QStringLiteral("Internet Explorer")), "optBrowserType");
    optBrowserDefault = named(new QRadioButton(QStringLiteral("Standard-Browser (z.B. Firefox, Opera, etc.)")), "optBrowserType");
    optBrowserIE->setProperty("Index", 0);
    optBrowserDefault->setProperty("Index", 1);
    {
        auto* l = new QVBoxLayout(frameBrowser);
        l->addWidget(optBrowserIE);
        l->addWidget(optBrowserDefault);
    }

    // The proxy frame with the authentication frame inside.
    FrameProxy = named(new QGroupBox, "FrameProxy");
    chkUseProxy = named(new QCheckBox(QStringLiteral("Proxy verwenden")), "chkUseProxy");
    txtProxyServer = named(new QLineEdit, "txtProxyServer");
    txtProxyPort = named(new QLineEdit, "txtProxyPort");
    txtProxyPort->setFixedWidth(txtProxyPort->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    comboProxyType = named(new QComboBox, "comboProxyType");
    cmdInetTest = named(new QPushButton(QStringLiteral("Übernehmen und Verbindung testen")), "cmdInetTest");
    FrameProxyAuth = named(new QGroupBox, "FrameProxyAuth");
    chkUseProxyAuth = named(new QCheckBox(QStringLiteral("Proxy Authentifizierung verwenden")), "chkUseProxyAuth");
    txtProxyUserName = named(new QLineEdit, "txtProxyUserName");
    txtProxyPassword = named(new QLineEdit, "txtProxyPassword");
    txtProxyPassword->setEchoMode(QLineEdit::Password);
    auto* starStyle = new StarPasswordStyle;
    // setStyle does not take ownership, so the style is parented to the password field and deleted
    // with it.
    starStyle->setParent(txtProxyPassword);
    txtProxyPassword->setStyle(starStyle);
    {
        auto* la = new QGridLayout(FrameProxyAuth);
        la->addWidget(chkUseProxyAuth, 0, 0, 1, 2);
        la->addWidget(label("Label4", QStringLiteral("Username:"), txtProxyUserName), 1, 0);
        la->addWidget(txtProxyUserName, 1, 1);
        la->addWidget(label("Label5", QStringLiteral("Passwort:"), txtProxyPassword), 2, 0);
        la->addWidget(txtProxyPassword, 2, 1);

        auto* l = new QGridLayout(FrameProxy);
        l->addWidget(chkUseProxy, 0, 0, 1, 3);
        l->addWidget(label("Label1", QStringLiteral("Proxy-Server:"), txtProxyServer), 1, 0);
        l->addWidget(txtProxyServer, 1, 1, 1, 2);
        l->addWidget(label("Label2", QStringLiteral("Proxy-Port:"), txtProxyPort), 2, 0);
        l->addWidget(txtProxyPort, 2, 1);
        l->addWidget(label("Label3", QStringLiteral("Proxy-Typ:"), comboProxyType), 3, 0);
        l->addWidget(comboProxyType, 3, 1, 1, 2);
        l->addWidget(FrameProxyAuth, 4, 0, 1, 3);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(cmdInetTest);
        l->addLayout(row, 5, 0, 1, 3);
        l->setColumnStretch(2, 1);
    }

    cmdOK = named(new QPushButton(QStringLiteral("&OK")), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("&Abbrechen")), "cmdCancel");
    cmdOK->setDefault(true);
    setCancelButton(cmdCancel);

    auto* left = new QVBoxLayout;
    left->addWidget(frameMask);
    left->addWidget(frameMisc);
    left->addWidget(frameList);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(frameBrowser);
    right->addWidget(FrameProxy);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addLayout(buttons);
    // The window takes the layout's size and cannot be resized.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // clicked fires only on user clicks, not on setChecked, so Form_Load calls the two handlers
    // itself.
    connect(chkUseProxy, &QCheckBox::clicked, this, [this] { chkUseProxy_Click(); });
    connect(chkUseProxyAuth, &QCheckBox::clicked, this, [this] { chkUseProxyAuth_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { setResult(Accepted); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { setResult(Cancelled); });
    connect(cmdClearHistory, &QPushButton::clicked, this, [this] { cmdClearHistory_Click(); });
    connect(cmdFieldSelection, &QPushButton::clicked, this, [this] { cmdFieldSelection_Click(); });
    connect(cmdInetTest, &QPushButton::clicked, this, [this] { cmdInetTest_Click(); });

    Form_Load();
}

// The combos are filled here rather than in the constructor, so their current entries can be
// chosen from the stored values right after filling.
void frmOptions::Form_Load()
{
    chkSaveMaskOnExit->setChecked(g_SaveMaskOnExit);
    chkCheckForUpdates->setChecked(g_UpdateCheck);
    chkOpenItemWithOneClick->setChecked(g_OpenWithSingleClick);
    chkManyHits->setChecked(g_SearchManyHits);
    chkShowCurrencyinEURO->setChecked(g_ConvertToEUR);
    chkLoadXLLPicture->setChecked(g_LoadXXLPic);
    chkUseProxy->setChecked(g_UseProxy);
    chkUseProxyAuth->setChecked(g_ProxyAuth);
    txtGridRowHeight->setText(QString::number(g_GridRowHeight));
    txtGridFontSize->setText(QString::number(g_GridFontSize));
    txtProxyServer->setText(g_ProxyServer);
    txtProxyPort->setText(g_ProxyPort);
    txtProxyUserName->setText(g_ProxyUsername);
    txtProxyPassword->setText(g_ProxyPW);
    (g_BrowserIE ? optBrowserIE : optBrowserDefault)->setChecked(true);

    // A stored value outside a list (edited by hand, or from another version): a proxy type
    // no channel knows is in force as WebStandard, and shows and is stored as that; a lead
    // time of its own is a real setting and gets an entry of its own, so the dialog shows
    // what is set and OK keeps it.
    for (const ProxyType& t : proxyTypes())
        comboProxyType->addItem(QString::fromUtf8(t.text), t.code);
    comboProxyType->setCurrentIndex(comboProxyType->findData(f_ProxyTypeInUse(g_ProxyType)));
    for (const ReminderChoice& r : reminderChoices())
        comboDefaultReminder->addItem(QString::fromUtf8(r.text), r.minutes);
    // A stored lead time that is missing from the list is inserted by its minutes, so findData
    // below always finds it.
    if (comboDefaultReminder->findData(g_RemindDefault) < 0)
        addOwnReminder(comboDefaultReminder, g_RemindDefault);
    comboDefaultReminder->setCurrentIndex(comboDefaultReminder->findData(g_RemindDefault));

    // The order is proxy, then authentication, then proxy again. With the proxy off and
    // authentication on, the first call disables user and password, the authentication call
    // enables them, and the second proxy call disables them again. With the proxy on, the last
    // call leaves them as the authentication box set them.
    chkUseProxy_Click();
    chkUseProxyAuth_Click();
    chkUseProxy_Click();
    // adjustSize runs after the lists are filled, because the combo widths depend on their
    // entries; centring then uses that size.
    adjustSize();
    s_CenterFormOnMain(this);
}

void frmOptions::chkUseProxy_Click()
{
    // The proxy box enables the server, the port, the type and the authentication box together.
    const bool on = chkUseProxy->isChecked();
    txtProxyServer->setEnabled(on);
    txtProxyPort->setEnabled(on);
    comboProxyType->setEnabled(on);
    chkUseProxyAuth->setEnabled(on);
    // Turning the proxy off always disables the credential fields. Turning it on enables them only
    // when authentication is checked; otherwise they stay as they were.
    if (chkUseProxyAuth->isChecked() || !on) {
        txtProxyUserName->setEnabled(on);
        txtProxyPassword->setEnabled(on);
    }
}

void frmOptions::chkUseProxyAuth_Click()
{
    // On its own this ignores the proxy box, which is why Form_Load follows it with
    // chkUseProxy_Click.
    const bool on = chkUseProxyAuth->isChecked();
    txtProxyUserName->setEnabled(on);
    txtProxyPassword->setEnabled(on);
}

void frmOptions::cmdClearHistory_Click()
{
    // Any answer other than OK leaves the history untouched.
    if (MsgBox(QStringLiteral("Bist Du sicher, daß die Suchtext-Historie gelöscht werden soll?"),
               vbQuestion | vbOKCancel, QStringLiteral("Historie löschen"))
        != vbOK)
        return;
    if (GridWindowSeam* seam = gridWindowSeam())
        seam->clearSearchHistory();
}

void frmOptions::cmdFieldSelection_Click()
{
    frmGridFields::ShowGridColSelectionWindow(this);
}

void frmOptions::cmdInetTest_Click()
{
    // The test first saves the options, as s_CheckInetConnection does before anything else.
    s_CheckInetConnection();
}

bool frmOptions::f_SaveOptions()
{
    // Shows the message and returns false, so each failed check ends the save in a single
    // statement.
    auto refuse = [](const QString& message) {
        MsgBox(message, vbExclamation);
        return false;
    };

    const QString server = txtProxyServer->text().trimmed();
    qint32 port = 0;
    // Server and port are checked only with the proxy on; with it off, anything typed passes.
    if (chkUseProxy->isChecked()) {
        if (server.isEmpty())
            return refuse(QStringLiteral("Ungültiger Proxyserver"));
        // A port is a TCP port: 0 and anything above 65535 would only fail later, at the
        // first transfer, without telling the user why.
        if (!numberIn(txtProxyPort->text(), 1, 65535, port))
            return refuse(QStringLiteral("Ungültiger Proxy-Port"));
    }
    const QString rowText = txtGridRowHeight->text();
    // Both grid numbers are checked whatever the proxy setting, and before any global is written,
    // so a refused save changes nothing.
    if (!f_IsNonNegativeLong(rowText))
        return refuse(QStringLiteral("Ungültiger Wert für Zeilenhöhe"));
    const qint32 rowHeight = f_ToLong(rowText);
    // 16 to 300 inclusive: 15 and 301 are refused.
    if (rowHeight > 300 || rowHeight < 16)
        return refuse(QStringLiteral("Der Wert für die Zeilenhöhe muß zwischen 16 und 300 liegen."));
    const QString fontText = txtGridFontSize->text();
    if (!f_IsNonNegativeLong(fontText))
        return refuse(QStringLiteral("Ungültiger Wert für Schriftgröße"));
    const qint32 fontSize = f_ToLong(fontText);
    // 6 to 20 inclusive.
    if (fontSize > 20 || fontSize < 6)
        return refuse(QStringLiteral("Der Wert für die Schriftgröße muß zwischen 6 und 20 liegen."));

    g_UseProxy = chkUseProxy->isChecked();
    g_ProxyUsername = txtProxyUserName->text();
    g_ProxyPW = txtProxyPassword->text();
    // A checked port is kept as its plain number, so the request code reads what was checked;
    // an unchecked one (proxy off) as typed.
    g_ProxyPort = g_UseProxy ? QString::number(port) : txtProxyPort->text().trimmed();
    g_ProxyServer = server;
    g_ProxyAuth = chkUseProxyAuth->isChecked();
    // A combo with no current entry leaves the stored value as it was.
    if (comboProxyType->currentIndex() >= 0)
        g_ProxyType = comboProxyType->currentData().toInt();
    g_BrowserIE = optBrowserIE->isChecked();
    g_LoadXXLPic = chkLoadXLLPicture->isChecked();
    if (comboDefaultReminder->currentIndex() >= 0)
        g_RemindDefault = comboDefaultReminder->currentData().toInt();
    g_UpdateCheck = chkCheckForUpdates->isChecked();
    g_ConvertToEUR = chkShowCurrencyinEURO->isChecked();
    g_SearchManyHits = chkManyHits->isChecked();
    g_OpenWithSingleClick = chkOpenItemWithOneClick->isChecked();
    g_SaveMaskOnExit = chkSaveMaskOnExit->isChecked();

    // The comparisons are made before the globals are overwritten, so only real changes reach the
    // grid.
    const bool rowHeightChanged = rowHeight != g_GridRowHeight;
    const bool fontSizeChanged = fontSize != g_GridFontSize;
    g_GridRowHeight = rowHeight;
    g_GridFontSize = fontSize;
    GridWindowSeam* seam = gridWindowSeam();
    if (seam) {
        if (fontSizeChanged)
            seam->applyGridFontSize();
        // Seam rows are numbered from 1. Every row gets the new height, with redraw off during the
        // loop.
        if (rowHeightChanged && seam->gridRowCount() > 0) {
            seam->setGridRedraw(false);
            const int rows = seam->gridRowCount();
            for (int row = 1; row <= rows; ++row)
                seam->setGridRowHeight(row, rowHeight);
            seam->setGridRedraw(true);
        }
        // Called on every save, whether or not the grid values changed.
        seam->useGlobalViewOptions();
    }
    s_NoteProgramSettingsSet();
    return true;
}

void frmOptions::s_CheckInetConnection()
{
    try {
        // Saving comes first, so the test uses the values now in the dialog. A refused save shows
        // its message, and no test runs.
        if (!f_SaveOptions())
            return;
        // Cleared before the transfer, so a cancel from an earlier transfer is not read as a
        // cancel of this one.
        g_UserCancel = false;
        cmdInetTest->setEnabled(false);
        // The whole dialog is disabled, with a wait cursor, while f_WaitForINETtransfer runs.
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);

        // Before a module is loaded its address is unknown; the module's own fallback address
        // is then the one to test, not an empty one.
        QString url = f_GetHTMLkeyResult(2, QString());
        if (url.isEmpty())
            url = f_SMFallbackURL();
        QString errorText;
        const QString page = f_WaitForINETtransfer(url, errorText);

        QString message;
        int icon = vbCritical;
        // The checks go in order: a user cancel wins over an error text, and an error text wins
        // over the page check.
        if (g_UserCancel) {
            message = QStringLiteral("Abbruch durch Benutzer!");
            icon = vbExclamation;
        } else if (!errorText.isEmpty()) {
            message = QStringLiteral("Fehler bei der Übertragung:\r\n\r\n") + errorText;
        } else if (page.contains(QStringLiteral("<major>"), Qt::CaseInsensitive)
                   && page.contains(QStringLiteral("</major>"), Qt::CaseInsensitive)) {
            // A page counts as good only when it contains both the opening and the closing major
            // tag, in any letter case.
            message = QStringLiteral("Verbindung OK");
            icon = vbInformation;
        } else {
            message = QStringLiteral("Seite konnte nicht korrekt empfangen werden!");
        }

        // Dialog, button and cursor are restored before the message box, so the box does not
        // appear over a disabled dialog with a wait cursor.
        setEnabled(true);
        cmdInetTest->setEnabled(true);
        QApplication::restoreOverrideCursor();
        // The stop button is switched off only when an engine with an interface exists.
        if (TransferEngine* engine = transferEngine(); engine && engine->ui())
            engine->ui()->s_SetStopButton(false);
        MsgBox(message, icon, QStringLiteral("Internetverbindungstest"));
        // Cleared again, so this cancel does not carry over to the next transfer.
        g_UserCancel = false;
    } catch (const std::exception& e) {
        setEnabled(true);
        cmdInetTest->setEnabled(true);
        // The loop pops every override cursor on the stack, not only the one set by this method.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        reportRuntimeError("s_CheckInetConnection", e);
    }
}

bool frmOptions::f_Settings(QWidget* owner)
{
    bool stored = false;
    try {
        // Whoever unloads all windows at the end may take the dialog down while it waits.
        QPointer<frmOptions> dialog = new frmOptions;
        // True only when the dialog ended Accepted after f_SaveOptions passed. Settings already
        // saved by a connection test stay in force after a cancel, even though this then returns
        // false.
        stored = dialog->runOwned(owner, true, [&dialog] { return dialog && dialog->f_SaveOptions(); }) == Accepted;
        // Deleting through the QPointer does nothing when the dialog is already gone.
        delete dialog.data();
    } catch (const std::exception& e) {
        if (owner)
            s_EnableOwner(owner);
        reportRuntimeError("f_Settings", e);
    }
    return stored;
}
