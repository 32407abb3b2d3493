/*
 * Runs one category update: it asks the remote GetCategories call for its version and, when that
 * is newer than the file's version, downloads everything and rewrites the category file.
 * s_UpdateCategorysAPI clears g_UserCancel, runs runUpdate inside a catch-all, and turns the End
 * value and g_UserCancel into the final state text. Any unfinished run also stops all transfers.
 * runUpdate works in order: it refuses when a non-file stands at the path, then reads the version,
 * then the main categories (level limit 1), then queues one subtree request per main category and
 * collects the answers as they arrive, and finally writes the file and rebuilds the tree. Every
 * check comes before the write, so any early return leaves the old file untouched.
 */
#include "model/categoryupdate.h"

#include "common/numbers.h"
#include "common/xml.h"
#include "common/xmlgetters.h"
#include "core/DataFile.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/recipetext.h"
#include "core/runtimeerror.h"
#include "core/savefailure.h"
#include "frame/languagemoduledownload.h"
#include "model/catfile.h"
#include "model/categorytree.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "transfer/answerchecks.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <exception>

namespace {

const QString kCallName = QStringLiteral("GetCategories");

QString siteElement()
{
    return QStringLiteral("<CategorySiteID>") + QString::number(kCategorySiteID) + QStringLiteral("</CategorySiteID>");
}

// Each request is queued and yields a key; waitFor, or the AnswerSet below, uses that key to
// collect the matching answer.
QString queueRequest(const QString& body)
{
    return f_APIrequest(body, kCallName, kCategorySiteID, kCategoryCompatibilityLevel, QString(), QString(), 0);
}

// The answer of one call; status as the waits give it.
qint16 waitFor(const QString& key, XmlDocument& doc)
{
    // The status starts at WAIT_OK and is overwritten by the wait; callers treat any value above
    // WAIT_OK as a failed call.
    qint16 status = WAIT_OK;
    QString articleNo;
    QString command;
    s_WaitForAPIresponse(key, doc, status, 0, articleNo, command);
    return status;
}

void logError(const QString& text)
{
    g_ErrorPool->Add(text, MSGTYPE_ERROR);
}

// The first element of that name anywhere in the answer as a whole number.
std::optional<qint32> firstNumber(const XmlDocument& doc, const QString& name)
{
    // The f_IsAnswerLong check turns a non-numeric text into nullopt rather than letting
    // f_AnswerLong make a number of it.
    const XmlNodeList list = doc.getElementsByTagName(name);
    if (list.length() == 0 || !f_IsAnswerLong(list.item(0).text()))
        return std::nullopt;
    return f_AnswerLong(list.item(0).text());
}

// The "Category" children of the first "CategoryArray".
XmlNodeList categoryNodes(const XmlDocument& doc)
{
    return doc.getElementsByTagName(QStringLiteral("CategoryArray")).item(0).selectNodes(QStringLiteral("Category"));
}

qint32 childNumber(const XmlNode& node, const QString& name)
{
    return f_AnswerLong(f_GetXMLNodeTextByIndex(node, name, 0));
}

// Running covers every early return, whether a fault or a cancel; the caller tells the two apart
// through g_UserCancel and reason.
enum class End { Running, UpToDate, Done };

// Steps 1 to 8 of one update; returns at the first fault, which is then in the event log
// (or g_UserCancel is set). A fault of the file, which the user can mend, is given in reason.
End runUpdate(qint32 comboSelectID, qint32 treeSelectID, const CatUpdateUi& ui, QString& reason)
{
    // The helper drops the text when the window gave no state callback.
    const auto show = [&ui](const QString& text) {
        if (ui.showState)
            ui.showState(text);
    };
    // What is no file is never replaced by the new one: no download that could only end in vain.
    if (const QString stranger = g_CatData.whatStandsInstead(); !stranger.isEmpty()) {
        reason = QStringLiteral("An der Stelle der Datei ") + QDir::toNativeSeparators(g_CatFile)
                 + QStringLiteral(" steht ") + stranger
                 + QStringLiteral(". Kobrinta ersetzt nur eine gewöhnliche Datei: Bitte verschieben oder benennen "
                                  "Sie diesen Eintrag um und aktualisieren Sie die Kategorien dann erneut.");
        logError(reason);
        return End::Running;
    }
    show(QStringLiteral("Überprüfe, ob neue Daten vorliegen ..."));
    f_UpdateLanguageModul();

    XmlDocument doc;
    // One document is reused for every call, and each wait refills it.
    if (waitFor(queueRequest(siteElement()), doc) > WAIT_OK)
        return End::Running;
    // Without a version nothing tells whether the file is current: a failure, never "current".
    const std::optional<qint32> version = firstNumber(doc, QStringLiteral("CategoryVersion"));
    // A version below 1 counts as missing, just like no version at all.
    if (!version || *version < 1) {
        logError(QStringLiteral("API: Kategorieversion nicht gefunden"));
        return End::Running;
    }
    QString day;
    // f_GetCatversion gives 0 for a missing file or a bad header, so any remote version of 1 or
    // more then counts as newer. With a file at 120, a remote 121 goes on and a remote 120 ends as
    // UpToDate.
    if (f_GetCatversion(day) >= *version)
        return End::UpToDate;

    show(QStringLiteral("Lese Hauptkategorien ..."));
    if (waitFor(queueRequest(siteElement() + QStringLiteral("<DetailLevel>ReturnAll</DetailLevel>") +
                             QStringLiteral("<LevelLimit>1</LevelLimit>")),
                doc) > WAIT_OK)
        return End::Running;
    const std::optional<qint32> mainCount = firstNumber(doc, QStringLiteral("CategoryCount"));
    if (!mainCount) {
        logError(QStringLiteral("API: Anzahl Hauptkategorien nicht gefunden"));
        return End::Running;
    }
    const XmlNodeList mains = categoryNodes(doc);
    // The count stated in the answer must equal the nodes actually received, or the run stops.
    if (mains.length() != *mainCount) {
        logError(QStringLiteral("API: Anzahl Hauptkategorien inkonsistent"));
        return End::Running;
    }
    // A file without main categories would leave the user with nothing to choose.
    if (*mainCount == 0) {
        logError(QStringLiteral("API: Keine Hauptkategorien empfangen"));
        return End::Running;
    }

    // A subtree call that goes round again stays in the set; the others are read meanwhile.
    AnswerSet subtrees;
    // All subtree requests are queued before any answer is read, so they can be under way at the
    // same time.
    for (qint32 i = 0; i < mains.length(); ++i) {
        const QString parent = f_GetXMLNodeTextByIndex(mains.item(i), QStringLiteral("CategoryID"), 0);
        subtrees.add(queueRequest(siteElement() + QStringLiteral("<CategoryParent>") + parent +
                                  QStringLiteral("</CategoryParent>") +
                                  QStringLiteral("<DetailLevel>ReturnAll</DetailLevel>") +
                                  QStringLiteral("<ViewAllNodes>true</ViewAllNodes>")));
    }

    QList<CatEntry> stored;
    qint32 answers = 0;
    for (;;) {
        qint16 status = WAIT_OK;
        QString articleNo;
        QString command;
        s_WaitForAnyAPIresponse(subtrees, doc, status, 0, articleNo, command);
        // WAIT_NOKEY means the set has no keys left, that is, every answer has arrived. Any other
        // status besides WAIT_OK aborts the run.
        if (status == WAIT_NOKEY)
            break;
        if (status != WAIT_OK)
            return End::Running;
        ++answers;
        const XmlNodeList nodes = categoryNodes(doc);
        // An answer without a count gives 0, and so a step of 1, which pumps events at every node.
        const qint32 subtreeCount = firstNumber(doc, QStringLiteral("CategoryCount")).value_or(0);
        const qint32 step = f_CatUpdatePumpStep(subtreeCount);
        show(QStringLiteral("Lese ") + QString::number(subtreeCount) + QStringLiteral(" Kategorien ..."));
        stored.reserve(stored.size() + nodes.length());
        for (qint32 k = 0; k < nodes.length(); ++k) {
            const XmlNode node = nodes.item(k);
            CatEntry e;
            e.id = childNumber(node, QStringLiteral("CategoryID"));
            e.name = f_ReplaceEntitiesByText(f_GetXMLNodeTextByIndex(node, QStringLiteral("CategoryName"), 0));
            e.parent = childNumber(node, QStringLiteral("CategoryParentID"));
            if (k == 0) {
                // The requested main category itself heads its subtree.
                show(QStringLiteral("Lese Kategorie \"") + e.name + QStringLiteral("\" (") + QString::number(answers) +
                     QStringLiteral(" von ") + QString::number(*mainCount) + QLatin1Char(')'));
                // The parent is forced to 0 whatever the answer gave, so that the split below
                // files this node among the main categories.
                e.parent = 0;
            }
            stored.append(e);
            // With 12,345 nodes the step is 123, so events are pumped and the cancel flag checked
            // at k = 0, 123, 246 and so on.
            if (k % step == 0) {
                QCoreApplication::processEvents();
                if (g_UserCancel)
                    return End::Running;
            }
        }
    }
    // answers counts one per subtree answer; a shortfall means some main category got no subtree.
    if (answers != *mainCount) {
        logError(QStringLiteral("API: Anzahl empfangener Hauptkategorien nicht wie erwartet"));
        return End::Running;
    }

    show(QStringLiteral("Speichere Kategorien ..."));
    QList<CatEntry> mainBlock;
    QList<CatEntry> others;
    // Both lists keep the order of arrival. An entry with a negative parent goes into neither list
    // and is not written.
    for (const CatEntry& e : stored) {
        if (e.parent == 0)
            mainBlock.append(e);
        else if (e.parent > 0)
            others.append(e);
    }
    // Because the others keep their answer order, siblings stay adjacent, which lets the file
    // writer leave out a parent that repeats the line before.
    if (!f_WriteCatFile(*version, Clock::now().date(), mainBlock, others)) {
        logError(QStringLiteral("Kategorien konnten nicht gespeichert werden: ") + g_CatFile);
        reason = f_FilesNotSavedText({g_CatFile}, false);
        return End::Running;
    }

    show(QStringLiteral("Lese Kategorien in Speicher ..."));
    // The tree is rebuilt from the file just written, and only then is the combo refilled.
    s_ReadCategoryTree(treeSelectID);
    if (ui.fillCombo)
        ui.fillCombo(comboSelectID);
    return End::Done;
}

} // namespace

qint32 f_CatUpdatePumpStep(qint32 subtreeCount)
{
    // With no count, or a count of zero or less, events are pumped at every node.
    if (subtreeCount <= 0)
        return 1;
    qint32 step = subtreeCount / 100;
    const qint32 rest = subtreeCount % 100;
    // The step rounds half to even: 250 gives 2 (rest 50, step even); 350 gives 4 (rest 50, step 3
    // odd); 151 gives 2 (rest 51); 30 gives 0, raised to 1.
    if (rest > 50 || (rest == 50 && step % 2 == 1))
        ++step;
    return step < 1 ? 1 : step;
}

bool s_UpdateCategorysAPI(qint32 comboSelectID, qint32 treeSelectID, const CatUpdateUi& ui)
{
    // Clearing the flag here keeps a stop from an earlier run from ending this one.
    g_UserCancel = false;
    End end = End::Running;
    QString reason;
    try {
        // After an exception, end stays Running, so the run is reported as failed, or as cancelled
        // if g_UserCancel was set.
        end = runUpdate(comboSelectID, treeSelectID, ui, reason);
    } catch (const std::exception& ex) {
        s_HandleRuntimeError(QStringLiteral("s_UpdateCategorysAPI"), QString(),
                             RuntimeError{0, QString::fromLocal8Bit(ex.what())});
    } catch (...) {
        s_HandleRuntimeError(QStringLiteral("s_UpdateCategorysAPI"));
    }

    QString text;
    if (end == End::UpToDate) {
        text = QStringLiteral("Kategoriestruktur ist aktuell, kein Update erforderlich.");
    } else if (end == End::Done) {
        // A stop pressed after the file was written changes nothing any more.
        text = QStringLiteral("Kategorienupdate erfolgreich ausgeführt.");
    } else if (g_UserCancel) {
        // Nothing of the run may stay queued or answered behind it.
        s_STOPAllInetTranfer(false);
        text = QStringLiteral("Kategorien-Update abgebrochen");
    } else {
        // A failed run also stops every transfer, so no subtree request of it stays queued.
        s_STOPAllInetTranfer(false);
        text = QStringLiteral("Kategorien-Update gescheitert");
    }
    if (ui.showState)
        ui.showState(text);
    // The box appears only for a fault the user can mend, such as a non-file at the path or a
    // failed save, and never after a cancel.
    if (end == End::Running && !g_UserCancel && !reason.isEmpty())
        MsgBox(reason, vbExclamation | vbOKOnly);
    return end == End::Done;
}
