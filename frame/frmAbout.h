#pragma once
// The about box: product name and versions, the maker's lines, the affiliate disclosure and a
// logo that opens the home page. It does not wait: the main window stays disabled until the
// box is gone, however it goes.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    // The info button: disables mainWindow and shows the box above it. A box that fails to
    // load is reported and closed, and mainWindow is enabled again.
    static frmAbout* s_ShowAbout(QWidget* mainWindow);

    // The pictures by name ("background" at a size, "decoration", "logo"). Drawn by the
    // program itself unless replaced.
    using PictureSource = std::function<QPixmap(const QString& name, const QSize& size)>;
    static void setPictureSource(PictureSource source);

    // The three lines that name the maker, the second with the year given.
    static QString makerLines(int year);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();

    QLabel* Picture1 = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblTextCoop = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* imgKobrintaLogo = nullptr;
    QPushButton* cmdOK = nullptr;
    QPointer<QWidget> m_main;
};
