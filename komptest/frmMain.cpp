#include "komptest/frmMain.h"

#include "komptest/screenfit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace komptest {

frmMain::frmMain(clsComponentTester& tester, QString logPath, QWidget* parent)
    : QWidget(parent), m_tester(tester), m_logPath(std::move(logPath))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(testerCaption());
    // The task bar and the window switcher show the program by this picture; the tester has
    // no picture of its own, the style's computer stands for it as in the window.
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The style may only have a small picture; it is shown at 48 pixels all the same.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon)
                          .pixmap(48, 48)
                          .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setAlignment(Qt::AlignTop);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral(
        "Dieses Testprogramm überprüft alle von Kobrinta (ab Version 4 oder höher) benötigten Komponenten (OCX, DLL). "
        "Bitte den Test durch Klick auf den \"Test starten\" Button starten und anschließend den Text aus dem "
        "Ergebnisfenster an den Kobrinta Support senden."));

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);

    cmdTest = new QPushButton(QStringLiteral("&Test starten"), this);
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    cmdTest->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Schließen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdTest, &QPushButton::clicked, this, &frmMain::cmdTest_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(Label1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdTest);
    buttons->addWidget(cmdCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(Text1, 1);
    all->addLayout(buttons);

    // A fixed single frame, as large as the screen's free area allows: at a large scale factor
    // the design size would put the buttons below the screen's edge. Placed before the window
    // exists, so that the window manager puts the frame, not the window's inside, at the place.
    setFixedSize(640, 440);
    fitToFreeArea(this);
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    // The cancel button: Esc presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMain::cmdTest_Click()
{
    Text1->clear();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const clsComponentTester::Report report = m_tester.cmdTest(windowTitle(), m_logPath);
    QGuiApplication::restoreOverrideCursor();
    // The report's lines end in CR LF; the text box wants plain line feeds.
    QString shown = report.shown;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text1->setPlainText(shown);
}

std::optional<LoadError> frmMain::imageListTest()
{
    QTreeWidget tree;
    QHash<QString, QIcon> imageList;
    QPixmap sample(16, 16);
    sample.fill(Qt::darkGreen);
    imageList.insert(QStringLiteral("sample"), QIcon(sample));
    const QIcon icon = imageList.value(QStringLiteral("sample"));
    if (icon.isNull())
        return LoadError{QStringLiteral("Element not found"), 35601};
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Test")});
    root->setData(0, Qt::UserRole, QStringLiteral("test"));
    root->setIcon(0, icon);
    return std::nullopt;
}

} // namespace komptest
