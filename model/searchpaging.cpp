#include "model/searchpaging.h"

#include "common/numbers.h"
#include "common/errorhook.h"
#include "common/xml.h"
#include "common/xmlgetters.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "frame/languagemoduledownload.h"
#include "model/BusyState.h"
#include "model/ResultModel.h"
#include "model/discountsearch.h"
#include "model/displayformat.h"
#include "model/findingparser.h"
#include "model/findingquery.h"
#include "model/fuzzysearch.h"
#include "model/searchrunhooks.h"
#include "model/searchstate.h"
#include "model/watchlist.h"
#include "platform/messagebox.h"
#include "transfer/answerchecks.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/requests.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <QCoreApplication>
#include <QStringList>

#include <exception>
#include <new>

namespace {

const QString kCrLf2 = QStringLiteral("\r\n\r\n");
const QString kFindingCall = QStringLiteral("findItemsAdvanced");
constexpr qint16 kGermanSite = 77;

void reportFailure(const QString& procName, const std::exception* e)
{
    s_HandleRuntimeError(procName, QString(),
                         RuntimeError{5, e ? QString::fromLocal8Bit(e->what()) : QString()});
}

QString thousands(qint32 value)
{
    return f_FormatNumber(value, QStringLiteral("#,#"));
}

// The grid side of one run: the rows prepared, the drawing switch, the "listed" panel, and
// the finish that leaves the list trimmed, sorted and drawn.
class RunGrid {
public:
    RunGrid()
        : m_hooks(searchRunHooks())
    {
    }
    // A run that failed half-way must not leave the grid undrawn.
    ~RunGrid() { drawingOn(); }
    RunGrid(const RunGrid&) = delete;
    RunGrid& operator=(const RunGrid&) = delete;

    void showListed(const QString& text) const
    {
        if (m_hooks.showListed)
            m_hooks.showListed(text);
    }
    void showListed(qint32 hits, qint32 totalRows) const
    {
        showListed(QString::number(hits) + QStringLiteral("/") + QString::number(totalRows));
    }

    void clear() const
    {
        if (m_hooks.grid)
            m_hooks.grid->clear();
    }

    // Drawing off and the row count set once, so the parsers write into prepared rows. False
    // when the memory does not suffice: the rows are gone and the user has been told.
    bool prepareRows(qint32 totalRows, qint32 entryCount)
    {
        if (!m_hooks.grid)
            return true;
        m_hooks.grid->setRedraw(false);
        m_drawingOff = true;
        try {
            m_hooks.grid->setRowCount(totalRows);
            m_prepared = true;
            return true;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        m_hooks.grid->clear();
        m_prepared = false;
        MsgBox(QStringLiteral("Der Arbeitsspeicher reicht nicht aus, um alle ") + thousands(entryCount)
                   + QStringLiteral(" Artikel anzuzeigen!") + kCrLf2
                   + QStringLiteral("Bitte grenze die Suche weiter ein, um weniger Treffer zu erhalten."),
               vbOKOnly | vbExclamation, QStringLiteral("Nicht genügend Arbeitsspeicher"));
        return false;
    }
    bool prepared() const { return m_prepared; }
    // The rows filled so far become visible; the prepared ones behind them stay unseen.
    void showFilledRows() const
    {
        if (m_hooks.grid)
            m_hooks.grid->s_ShowFilledRows();
    }

    FindingResultGrid findingGrid() const
    {
        FindingResultGrid g;
        ResultModel* grid = m_hooks.grid;
        g.isListed = [grid](const QString& no) { return grid && grid->f_GetRowByKey(no) > 0; };
        g.writeRow = [grid](const tArticle& a, qint32 row) {
            if (!grid || row < 1 || row > grid->rowCountAll())
                return false;
            grid->s_DisplayArticleDataInGrid(row, a);
            return true;
        };
        g.showListed = [this](qint32 hits, qint32 totalRows) { showListed(hits, totalRows); };
        return g;
    }
    // The unused rows go, the category names come, the list is sorted and drawn. Runs once,
    // and only when rows were prepared: a run that prepared none has an empty list.
    void finish(qint32 hits, qint32 totalRows)
    {
        if (!m_prepared || m_finished)
            return;
        m_finished = true;
        if (hits < totalRows) {
            if (m_hooks.grid)
                m_hooks.grid->setRowCount(hits);
            showListed(hits, totalRows);
        }
        // The closing empties the category tree; building it now would be thrown away.
        if (!g_Closing && m_hooks.ensureCategoryTree)
            m_hooks.ensureCategoryTree();
        s_ShowStatusText(QStringLiteral("Sortiere Liste ..."));
        if (m_hooks.sortGrid)
            m_hooks.sortGrid();
        else if (m_hooks.grid)
            m_hooks.grid->sort(g_ColEnds - 1, Qt::AscendingOrder);
        drawingOn();
    }

    void drawingOn()
    {
        if (m_drawingOff && m_hooks.grid)
            m_hooks.grid->setRedraw(true);
        m_drawingOff = false;
    }

private:
    const SearchRunHooks& m_hooks;
    bool m_prepared = false;
    bool m_finished = false;
    bool m_drawingOff = false;
};

// The closing status text; the grid is drawn again whatever way the run ended.
void closingStatus(RunGrid& grid, bool cancelled)
{
    grid.drawingOn();
    s_ShowStatusText(cancelled ? QStringLiteral("Suche wurde abgebrochen.") : QStringLiteral("Suche abgeschlossen."));
}

// The first node's text of a path as a whole number; 0 when empty or no number.
qint32 answerCount(const XmlDocument& doc, const QString& path)
{
    return f_AnswerLong(f_GetXMLListItemText(doc.getElementsByTagName(path), QString(), 0));
}

QString manyHitsQuestion(qint32 entryCount)
{
    return QStringLiteral("Diese Suche liefert ") + thousands(entryCount) + QStringLiteral(" Treffer!") + kCrLf2
        + QStringLiteral("Pro Suchanfrage können maximal ") + thousands(kSearchMaxEntries)
        + QStringLiteral(" Angebote eingelesen werden.") + kCrLf2
        + QStringLiteral("Es wäre sinnvoll, die Suche durch zusätzliche Filter weiter einzugrenzen, z.B. Preis, "
                         "Kategorie, etc.")
        + kCrLf2 + QStringLiteral("Soll die Suche trotzdem ausgeführt werden?") + kCrLf2
        + QStringLiteral("(Hinweis: Diese Meldung kann in den Programmoptionen ausgeschaltet werden.)");
}

// g_SearchText holds each variant query of a typing-error run in turn; afterwards it is the
// user's text again, for the no-hit question, the history and the next search.
class SearchTextRestore {
public:
    SearchTextRestore()
        : m_text(g_SearchText)
    {
    }
    ~SearchTextRestore() { g_SearchText = m_text; }
    SearchTextRestore(const SearchTextRestore&) = delete;
    SearchTextRestore& operator=(const SearchTextRestore&) = delete;

private:
    QString m_text;
};

// How one search step ended.
enum class StepEnd {
    Next,     // read to its end (or nothing to read): the next step may follow
    Finish,   // stop, error limit: no further step, the finish
    EndRun,   // the first page failed, too many hits refused, no memory: no further step
    Closing,  // the program closes
};

class FindingRun {
public:
    explicit FindingRun(qint32& hits)
        : m_hits(hits)
    {
    }

    void run()
    {
        s_ShowStatusText(QStringLiteral("Suche online ..."));
        m_grid.showListed(QString());
        m_grid.clear();
        s_STOPAllInetTranfer(false);
        m_hits = 0;
        f_UpdateLanguageModul();

        // One step per variant query; an empty search text (category only) has no variants
        // and is searched as it stands.
        QStringList queries;
        const bool typo = g_SearchTippFehler;
        if (typo)
            queries = f_MakeFuzzySearchArray(g_SearchText);
        const bool steps = typo && !queries.isEmpty();
        const qint32 stepCount = steps ? qint32(queries.size()) : 1;

        StepEnd end = StepEnd::Next;
        for (qint32 step = 0; step < stepCount; ++step) {
            if (steps) {
                s_ShowStatusText(QStringLiteral("Tippfehlersuche Schritt ") + QString::number(step + 1)
                                 + QStringLiteral("/") + QString::number(stepCount));
                g_SearchText = queries.at(step);
            }
            end = runStep();
            if (end != StepEnd::Next || g_UserCancel || !steps)
                break;
        }

        const bool cancelled = g_UserCancel || m_cancelled;
        m_grid.finish(m_hits, m_totalRows);
        if (end == StepEnd::Closing)
            return;
        closingStatus(m_grid, cancelled);
    }

private:
    QString pageRequest(qint32 page) const
    {
        return f_FINDINGAPIrequest(f_MakeFindingPageRequest(m_params, m_filterIndex, page), kFindingCall, kGermanSite,
                                   0, QString(), QString(), 0, 0);
    }

    void waitFor(const QString& key, XmlDocument& doc, qint16& status) const
    {
        QString articleNo;
        QString command;
        s_WaitForFINDINGAPIresponse(key, doc, status, 0, articleNo, command);
    }

    StepEnd runStep()
    {
        m_filterIndex = 0;
        m_params = f_MakeSearchRequestFINDINGAPI(m_filterIndex);

        XmlDocument doc;
        qint16 status = WAIT_OK;
        waitFor(pageRequest(1), doc, status);
        if (status != WAIT_OK) {
            m_cancelled = m_cancelled || status == WAIT_CANCELLED;
            return StepEnd::EndRun;
        }

        const qint32 pageCount = qMin(answerCount(doc, QStringLiteral("paginationOutput/totalPages")), kSearchMaxPages);
        qint32 entryCount = answerCount(doc, QStringLiteral("paginationOutput/totalEntries"));
        if (entryCount <= 0)
            return StepEnd::Next;
        if (entryCount > kSearchMaxEntries) {
            if (g_SearchManyHits
                && MsgBox(manyHitsQuestion(entryCount), vbOKCancel | vbQuestion, QStringLiteral("Sehr viele Treffer"))
                       != vbOK)
                return StepEnd::EndRun;
            entryCount = kSearchMaxEntries;
        }
        m_totalRows += entryCount;
        m_grid.showListed(QStringLiteral("0/") + QString::number(entryCount));

        AnswerSet pages;
        for (qint32 page = 2; page <= pageCount; ++page) {
            pages.add(pageRequest(page));
            QCoreApplication::processEvents();
            if (g_Closing) {
                pages.drop();
                return StepEnd::Closing;
            }
            if (g_UserCancel)
                break;
        }

        if (!m_grid.prepareRows(m_totalRows, entryCount)) {
            pages.drop();
            return StepEnd::EndRun;
        }

        const FindingResultGrid grid = m_grid.findingGrid();
        for (bool first = true;; first = false) {
            if (!first) {
                // A page that goes round again stays in the set; the others are read meanwhile.
                QString articleNo;
                QString command;
                s_WaitForAnyFINDINGAPIresponse(pages, doc, status, 0, articleNo, command);
                if (status == WAIT_NOKEY || status == WAIT_CANCELLED) {
                    m_cancelled = m_cancelled || status == WAIT_CANCELLED;
                    break;
                }
            }
            if (status == WAIT_OK) {
                s_PutSearchResponseResultFINDINGAPI(doc, m_totalRows, m_hits, grid);
                m_grid.showFilledRows();
            }
            if (g_Closing) {
                pages.drop();
                return StepEnd::Closing;
            }
            if (g_ErrorPool->IsErrMaxReached()) {
                s_STOPAllInetTranfer(true);
                return StepEnd::Finish;
            }
            if (pages.isEmpty() || g_UserCancel)
                break;
        }
        // A stop leaves the pages not read yet; they must not hold the queue.
        if (!pages.isEmpty()) {
            const bool cancel = g_UserCancel;
            pages.drop();
            PushNextDownload();
            m_cancelled = m_cancelled || cancel;
        }
        return m_cancelled || g_UserCancel ? StepEnd::Finish : StepEnd::Next;
    }

    qint32& m_hits;
    qint32 m_totalRows = 0;
    qint32 m_filterIndex = 0;
    QString m_params;
    bool m_cancelled = false;
    SearchTextRestore m_restore;
    RunGrid m_grid;
};

} // namespace

void s_PutSearchRequestFINDINGAPI(qint32& hits)
{
    try {
        FindingRun(hits).run();
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("s_PutSearchRequestFINDINGAPI"), &e);
    }
}

void s_PutPromoSearchResponse(const XmlDocument& document, qint32 totalRows, qint32& hits)
{
    const XmlNodeList items = f_PromoItems(document);
    const SearchRunHooks& hooks = searchRunHooks();
    tArticle article;
    for (qint32 i = 0; i < items.length() && !g_UserCancel && hits < totalRows; ++i) {
        try {
            const QString error = f_ReadPromoItem(items, i, article, [](tArticle& a) { s_ReadItemDataFromWatchDB(a); });
            if (!error.isEmpty()) {
                if (g_ErrorPool->IsErrMaxReached())
                    return;
                g_ErrorPool->Add(error, MSGTYPE_ERROR, article.ArticleNo, -1);
                g_ErrorPool->RequestDebugReport(document.xml(), QString(), article.ArticleNo, -1);
            } else if (hooks.grid && hooks.grid->f_GetRowByKey(article.ArticleNo) == 0
                       && hits < hooks.grid->rowCountAll()) {
                hooks.grid->s_DisplayArticleDataInGrid(hits + 1, article);
                ++hits;
            }
        } catch (const std::exception& e) {
            reportFailure(QStringLiteral("s_PutPromoSearchResponse"), &e);
        }
        if (hooks.showListed)
            hooks.showListed(QString::number(hits) + QStringLiteral("/") + QString::number(totalRows));
        QCoreApplication::processEvents();
        if (g_Closing)
            return;
    }
}

void s_PutPromoSearchRequest()
{
    try {
        RunGrid grid;
        s_ShowStatusText(QStringLiteral("Suche online ..."));
        grid.showListed(QString());
        grid.clear();
        s_STOPAllInetTranfer(false);
        qint32 hits = 0;
        f_UpdateLanguageModul();

        XmlDocument doc;
        qint16 status = WAIT_OK;
        s_WaitForPROMOresponse(f_PROMOrequest(f_PromoSearchRequestBody(), 0), doc, status);
        // The service may announce more entries than it sends: the grid holds what is there.
        const qint32 total = status == WAIT_OK ? f_PromoTotalEntries(doc) : 0;
        const qint32 rows = total > 0 ? f_PromoItems(doc).length() : 0;
        if (rows > 0) {
            grid.showListed(QStringLiteral("0/") + QString::number(rows));
            s_SetStopButton(true);
            if (grid.prepareRows(rows, total)) {
                s_PutPromoSearchResponse(doc, rows, hits);
                if (!g_Closing && g_ErrorPool->IsErrMaxReached())
                    s_STOPAllInetTranfer(true);
                grid.finish(hits, rows);
                if (g_Closing)
                    return;
            }
        }
        closingStatus(grid, g_UserCancel);
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("s_PutPromoSearchRequest"), &e);
    }
}
