// Shows the frame's windows with sample data and saves a picture of each, for looking over
// texts and layout under a real X server (see screenshots.sh).
#include "platform/MessageBoxDialog.h"
#include "frame/GridWindowSeam.h"
#include "frame/frmAbout.h"
#include "frame/frmGridFields.h"
#include "frame/frmOptions.h"
#include "core/globals.h"
#include "core/languagemodule.h"
#include "core/settings.h"
#include "frame/versionnotice.h"
#include "model/ResultColumns.h"
#include "platform/process.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Set in main from the first argument, or "screenshots" when none is given.
QString g_outDir;

// The grid the options and field-chooser windows read through GridWindowSeam. Only the column
// table holds data; the other overrides do nothing or report no rows.
class SampleGrid final : public GridWindowSeam {
public:
    struct Column {
        const char* key;
        const char* header;
        const char* word;
        bool visible;
    };
    // The interface counts columns from 1: column c is columns[c - 1], so "_key" is column 1 and
    // "thumb" is column 2.
    QList<Column> columns = {
        {"_key", "", "", false},          {"thumb", "", "Vorschaubild", true},
        {"watch", "", "Beobachten", true}, {"article_name", "Artikelbezeichnung", "", true},
        {"currency", "Währung", "", true}, {"price", "Aktueller Preis", "", true},
        {"buyitnow_price", "Sofort-Kaufen-Preis", "", true}, {"shipping_cost", "Versandkosten", "", true},
        {"bid_count", "Gebote", "", true}, {"endcounter", "Restzeit", "", true},
        {"ends", "Angebotsende", "", false}, {"auctiontype", "", "Angebotsformat", true},
        {"condition", "Artikelzustand", "", true}, {"seller", "Verkäufer", "", false},
        {"feedback", "Bewertungspunkte", "", false}, {"location", "Artikelstandort", "", false},
        {"country", "Land", "", false},    {"picture", "", "Galeriebild", false},
        {"memo", "Notiz", "", true},       {"_sort", "", "", false},
    };
    int gridColCount() const override { return int(columns.size()); }
    QString gridColKey(int c) const override { return QString::fromUtf8(columns[c - 1].key); }
    QString gridColHeaderText(int c) const override { return QString::fromUtf8(columns[c - 1].header); }
    QString gridColHeaderWord(int c) const override { return QString::fromUtf8(columns[c - 1].word); }
    bool gridColVisible(int c) const override { return columns[c - 1].visible; }
    // Default visibility comes from the key, not from the visible flag, so the two may differ.
    bool gridColDefaultVisible(int c) const override { return f_IsDefaultVisibleColumnKey(gridColKey(c)); }
    void setGridColVisible(int c, bool v) override { columns[c - 1].visible = v; }
    // Returns the 1-based column of key, or 0 when no column has it; "memo" gives 19.
    int gridColIndex(const QString& key) const override
    {
        for (int i = 0; i < columns.size(); ++i)
            if (gridColKey(i + 1) == key)
                return i + 1;
        return 0;
    }
    void setGridRedraw(bool) override {}
    QString gridTag() const override { return QStringLiteral("6"); }
    int gridRowCount() const override { return 0; }
    void setGridRowHeight(int, int) override {}
    void applyGridFontSize() override {}
    void useGlobalViewOptions() override {}
    void clearSearchHistory() override {}
};

// Events are processed for at most 20 ms per call until ms have passed, so timers and paint events
// run during the wait.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// grab renders the widget itself rather than the screen. The printed line says whether the file
// was saved and gives the widget's size.
bool save(QWidget* w, const QString& name)
{
    const QString path = g_outDir + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool ok = w->grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "saved" : "FAILED", qPrintable(path), w->width(), w->height());
    return ok;
}

// Showing and waiting 400 ms lets the window lay out and draw before the grab.
bool shot(QWidget* w, const QString& name)
{
    w->show();
    settle(400);
    return save(w, name);
}

// Grabs the message box the next call opens, then answers it with its last button.
void grabNextBox(const QString& name)
{
    // Started before the call that opens the box. The first visible MessageBoxDialog stops and
    // deletes the timer, so each poller grabs exactly one box.
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, name] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MessageBoxDialog*>(w);
            if (!box || !box->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            settle(300);
            save(box, name);
            const auto buttons = box->buttons();
            // Clicking the last button ends the box, so the call that opened it can go on.
            if (!buttons.isEmpty())
                buttons.last()->click();
            return;
        }
    });
    poll->start();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_outDir);
    setProcessEndHook([](int) {});

    // Sample settings, so that the options window shows filled fields.
    g_VersionString = QStringLiteral("4.1.0 FINAL");
    g_SMVersion = 1;
    g_UseProxy = true;
    g_ProxyAuth = true;
    g_ProxyServer = QStringLiteral("proxy.example.de");
    g_ProxyPort = QStringLiteral("8080");
    g_ProxyType = 2;
    g_ProxyUsername = QStringLiteral("kaeufer");
    g_ProxyPW = QStringLiteral("geheim");
    g_RemindDefault = 15;
    g_GridRowHeight = 40;
    g_GridFontSize = 8;
    g_SaveMaskOnExit = true;
    g_UpdateCheck = true;
    g_SearchManyHits = true;
    g_LoadXXLPic = true;

    SampleGrid grid;
    // Registered before the windows that read the grid and cleared before grid goes out of scope.
    setGridWindowSeam(&grid);
    bool ok = true;

    {
        // Each window lives in its own block and is destroyed before the next one opens.
        frmOptions options;
        ok &= shot(&options, QStringLiteral("frmOptions"));
    }
    {
        frmGridFields chooser;
        ok &= shot(&chooser, QStringLiteral("frmGridFields"));
    }
    {
        frmAbout* about = frmAbout::s_ShowAbout(nullptr);
        settle(400);
        // A null about window counts as a failure.
        ok &= about && save(about, QStringLiteral("frmAbout"));
        delete about;
    }

    ProgramVersions v;
    v.ownPlain = QStringLiteral("4.1.0");
    // The sortable forms pad every part to four digits: 4.10.0 becomes 0004.0010.0000.
    v.ownSortable = QStringLiteral("0004.0001.0000");
    v.curPlain = QStringLiteral("4.10.0");
    v.curSortable = QStringLiteral("0004.0010.0000");
    grabNextBox(QStringLiteral("versionNotice_new"));
    s_ShowVersionNotice(v);
    // A minimum of 4.3.7, above the own 4.1.0, gives the second notice.
    v.minPlain = QStringLiteral("4.3.7");
    v.minSortable = QStringLiteral("0004.0003.0007");
    grabNextBox(QStringLiteral("versionNotice_unsupported"));
    s_ShowVersionNotice(v);

    setGridWindowSeam(nullptr);
    // Only the three window pictures decide the exit code; the notice grabs are not counted.
    return ok ? 0 : 1;
}
