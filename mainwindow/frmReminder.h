#pragma once
// One reminder: a small window with the end time, the title and the thumbnail of a watched
// article that ends soon, offering to open the article. Any number may be open; each lives
// until the user closes it, independent of the main window. Its tag holds the article number.
// Where the window system places windows itself (Wayland) they are rows of one list window
// (frmReminderList) instead. While more than one is open, each says how many others are.
#include <QString>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class frmReminder : public QWidget {
    Q_OBJECT
public:
    explicit frmReminder(QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& articleNo) { m_tag = articleNo; }

    void cmdOpen_Click();
    void cmdClose_Click();

    // How the article is opened in the browser by its number; the main window installs it.
    static void setArticleOpener(std::function<void(const QString& articleNo)> opener);

    QLabel* lblCaption = nullptr;
    QLabel* lblEndezeit = nullptr;
    QLineEdit* txtArticleName = nullptr;
    QLabel* imgPicture = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdClose = nullptr;
    // "1 weitere Erinnerung ist offen." and the like; empty while this one is the only one.
    QLabel* lblOpenCount = nullptr;

    // The text of lblOpenCount with open reminder windows open in all.
    static QString f_OpenCountText(int open);
    // The reminders open now, whether windows of their own or rows of the list, in the order
    // they were opened.
    static QList<frmReminder*> f_OpenReminders();
    // Counts up with every reminder made: the order they were opened in.
    qint64 openingOrder() const { return m_order; }
    // The button whose letter (Alt and the underlined letter) key is, or nullptr.
    QPushButton* buttonForKey(const QKeyEvent* key) const;
    // A key the reminder answers as a row of the list: Esc closes it, a button's letter presses
    // that button. True when it was used.
    bool answerRowKey(QKeyEvent* key);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_tag;
    qint64 m_order = 0;
};
