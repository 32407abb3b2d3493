#pragma once
// The options dialog: proxy, browser, reminder lead time, result-list options, update notice
// and saving the search form. It changes only the program-wide settings values; the settings
// file is written at shut-down.
#include "core/ownedDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmOptions : public OwnedDialog {
    Q_OBJECT
public:
    // Loads the dialog from the settings values (it is not shown).
    explicit frmOptions(QWidget* parent = nullptr);

    // Runs the dialog over owner; true when the user left with OK and the entries were stored.
    static bool f_Settings(QWidget* owner);

    // The proxy-type list: text and the code the HTTP channel passes on.
    struct ProxyType {
        const char* text;
        qint32 code;
    };
    // The reminder list: text and minutes before the end (-1 = none).
    struct ReminderChoice {
        const char* text;
        qint32 minutes;
    };
    static const QList<ProxyType>& proxyTypes();
    static const QList<ReminderChoice>& reminderChoices();

private:
    void Form_Load();
    void chkUseProxy_Click();
    void chkUseProxyAuth_Click();
    void cmdClearHistory_Click();
    void cmdFieldSelection_Click();
    void cmdInetTest_Click();
    bool f_SaveOptions();
    void s_CheckInetConnection();

    QGroupBox* FrameProxy = nullptr;
    QGroupBox* FrameProxyAuth = nullptr;
    QCheckBox* chkSaveMaskOnExit = nullptr;
    QPushButton* cmdClearHistory = nullptr;
    QCheckBox* chkCheckForUpdates = nullptr;
    QComboBox* comboDefaultReminder = nullptr;
    QLineEdit* txtGridRowHeight = nullptr;
    QLineEdit* txtGridFontSize = nullptr;
    QCheckBox* chkOpenItemWithOneClick = nullptr;
    QCheckBox* chkManyHits = nullptr;
    QCheckBox* chkShowCurrencyinEURO = nullptr;
    QCheckBox* chkLoadXLLPicture = nullptr;
    QPushButton* cmdFieldSelection = nullptr;
    QRadioButton* optBrowserIE = nullptr;
    QRadioButton* optBrowserDefault = nullptr;
    QCheckBox* chkUseProxy = nullptr;
    QLineEdit* txtProxyServer = nullptr;
    QLineEdit* txtProxyPort = nullptr;
    QComboBox* comboProxyType = nullptr;
    QPushButton* cmdInetTest = nullptr;
    QCheckBox* chkUseProxyAuth = nullptr;
    QLineEdit* txtProxyUserName = nullptr;
    QLineEdit* txtProxyPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
