#include "komptest/frmMain.h"
#include "komptest/FakeComponentLoader.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace komptest;

namespace {

class TesterWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QTemporaryDir tmp;
    FakeComponentLoader loader;
    ComponentList list{{{"libnet.so.6", ComponentKind::SharedLibrary, VersionSource::LibraryFileName,
                         "00006.00004.00000.00000", false}},
                       "libwidgets.so.6",
                       {}};
    clsComponentTester tester{list, loader, [] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)); },
                              &frmMain::imageListTest, {tmp.filePath("registry.ini"), tmp.filePath("beside")}};
};

TEST_F(TesterWindow, ShowsCaptionTextsAndButtons)
{
    frmMain w(tester, tmp.filePath("komptest.log"));
    EXPECT_TRUE(w.windowTitle().startsWith("Kobrinta 4 Komponenten Tester v"));
    EXPECT_EQ(w.windowTitle(), testerCaption());
    EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(),
              QString::fromUtf8("Dieses Testprogramm überprüft alle von Kobrinta (ab Version 4 oder höher) benötigten "
                                "Komponenten (OCX, DLL). Bitte den Test durch Klick auf den \"Test starten\" Button "
                                "starten und anschließend den Text aus dem Ergebnisfenster an den Kobrinta Support "
                                "senden."));
    EXPECT_EQ(w.findChild<QPushButton*>("cmdTest")->text(), "&Test starten");
    EXPECT_EQ(w.findChild<QPushButton*>("cmdCancel")->text(), QString::fromUtf8("&Schließen"));
    EXPECT_FALSE(w.findChild<QLabel*>("Image1")->pixmap().isNull());
}

TEST_F(TesterWindow, TheButtonRunsTheTestAndShowsTheReport)
{
    frmMain w(tester, tmp.filePath("komptest.log"));
    w.show();
    auto* text = w.findChild<QPlainTextEdit*>("Text1");
    text->setPlainText("old report");
    w.findChild<QPushButton*>("cmdTest")->click();
    const QStringList lines = text->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 12) << text->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "--- " + testerCaption() + " ---");
    EXPECT_EQ(lines[2], "Test gestartet: 02.01.2031 03:04:05");
    EXPECT_EQ(lines[4], "kobrinta: Install-Pfad nicht gefunden!");
    EXPECT_EQ(lines[5], "libnet.so.6: (0.0.0.0) VERSION VERALTET!");
    EXPECT_EQ(lines[6], "libwidgets.so.6/ImageList: OK");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "Dieses Protokoll wurde in Datei '" + tmp.filePath("komptest.log") + "' gespeichert.");
    EXPECT_FALSE(text->toPlainText().contains("old report"));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("komptest.log")));
}

TEST_F(TesterWindow, EscapeClosesTheWindow)
{
    frmMain w(tester, tmp.filePath("komptest.log"));
    w.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
