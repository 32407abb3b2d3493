// The find window's position on a screen whose logical DPI does not divide 1440 (ctest runs
// this program on such a screen): the position is saved as a fraction of twips and must come
// back as the same place, not as a number read with German group signs.
#include "common/files.h"
#include "common/window.h"
#include "core/globals.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmTextSearch.h"
#include "model/ResultModel.h"
#include "support/EventPump.h"
#include "support/RecordingMessageService.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

TEST(FindWindowPosition, WrittenAtCloseAndReadBackAtAnOddDpi)
{
    RecordingMessageService boxes;
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    ASSERT_NE(std::fmod(1440.0, dpi), 0.0) << "the screen of this test must have an odd DPI, not " << dpi;
    g_INIFile = QDir::temp().filePath(QStringLiteral("kob_findwindow_position.ini"));
    QFile::remove(g_INIFile);

    QWidget owner;
    owner.show();
    ResultGrid grid;
    grid.resultModel()->setRowCount(1);
    tArticle a;
    a.ArticleNo = QStringLiteral("1001");
    a.ArticleName = QStringLiteral("Lampe");
    grid.resultModel()->s_DisplayArticleDataInGrid(1, a);

    const QList<QPoint> places = {QPoint(203, 157), QPoint(611, 379), QPoint(17, 641)};
    for (const QPoint& place : places) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(place.x()).arg(place.y()).toStdString());
        frmTextSearch* f = frmTextSearch::s_OpenTextSearchWindow(&grid, &owner);
        ASSERT_NE(f, nullptr);
        f->move(place);
        ASSERT_TRUE(pumpUntil([&] { return f->frameGeometry().topLeft() == place; }, 5000));
        QTest::mouseClick(f->cmdClose, Qt::LeftButton);
        flushDeferredDeletes();
        ASSERT_EQ(frmTextSearch::instance(), nullptr);
        // The place in twips is no whole number at this DPI.
        const QString top = f_ReadINIValue(g_INIFile, QStringLiteral("textsearch"), QStringLiteral("form_top"));
        EXPECT_TRUE(top.contains(QLatin1Char('.'))) << top.toStdString();
        EXPECT_NEAR(top.toDouble(), place.y() * f_TwipsPerPixelY(), 0.01);

        f = frmTextSearch::s_OpenTextSearchWindow(&grid, &owner);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->frameGeometry().topLeft(), place);
        QTest::mouseClick(f->cmdClose, Qt::LeftButton);
        flushDeferredDeletes();
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    QFile::remove(g_INIFile);
}
