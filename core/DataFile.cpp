#include "core/DataFile.h"

#include "common/IniFile.h"
#include "common/clsRecordStore.h"
#include "common/files.h"
#include "core/globals.h"
#include "core/savefailure.h"
#include "platform/clock.h"
#include "platform/endsignals.h"
#include "platform/messagebox.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <cerrno>

#include <unistd.h>


DataFile g_WatchData(&g_WatchFile, DataFile::Kind::MarkedRecords, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                     QStringLiteral("Artikel"));
DataFile g_SearchData(&g_SearchFile, DataFile::Kind::Records, QStringLiteral("key"),
                      QStringLiteral("gespeicherte Suche"), QStringLiteral("gespeicherte Suchen"));
DataFile g_CatData(&g_CatFile, DataFile::Kind::Replaced, QString(), QString(), QString());
DataFile g_INIData(&g_INIFile, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                   QStringLiteral("Einstellungen"));

namespace {

// Records of any key field, for applying acts to a file's records.
class KeyedRecords : public clsRecordStore {
public:
    explicit KeyedRecords(const QString& keyField) : clsRecordStore(keyField, QStringLiteral("DataFile.apply")) {}
};

// What identifies the session that wrote a kept file last, in its mark line: the moment (UTC
// milliseconds) the session first wrote a kept file of that data file. The instance lock lets
// one session at a time use the data folder, so these moments order the sessions, and, unlike
// the name's local time stamp, no clock change or time zone reorders them; within the process
// each one is later than the one before, so starts under a held clock are ordered too, and the
// writer takes one later than every kept file it found (a clock set back). 0: a kept file of an
// earlier build, whose mark line names no session.
qint64 nextKeptSession()
{
    static qint64 last = 0;
    last = std::max(Clock::nowUtc().toMSecsSinceEpoch(), last + 1);
    return last;
}

const QString kSessionWord = QStringLiteral("; Sitzung ");

// The journals a take-back applied that could not be removed (a folder that lets nobody but their
// owner remove them, another owner's file) stay with their mark. So that each is applied only
// once, the take-back notes them, by name and session, in one small file beside the data file;
// a journal written again after that carries a new session and counts again. Lines
// "name|session".
QString takenListPath(const QString& path)
{
    return path + QStringLiteral(".taken");
}

QSet<QString> readTakenList(const QString& path)
{
    bool failed = false;
    const QString text = f_ReadFile(takenListPath(path), &failed);
    QSet<QString> entries;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        entries.insert(line);
    return entries;
}

QString takenEntry(const QString& file, qint64 session)
{
    return f_GetFileName(file) + QLatin1Char('|') + QString::number(session);
}

struct Notes {
    bool holding = false;
    QStringList unread;    // one paragraph a file that cannot be read
    QStringList takenBack; // one paragraph a file that took back what was kept beside it
    bool takeBackFailed = false;
};

Notes& notes()
{
    static Notes n;
    return n;
}

std::function<void()>& teller()
{
    static std::function<void()> t;
    return t;
}

std::function<bool()>& writeCheck()
{
    static std::function<bool()> check;
    return check;
}

// A copy that gave the data folder up to another running copy writes nothing more, not even
// beside the files: what it holds is older than what that copy saves. Asked once a write, where
// the write comes in (write, setValues, noteSet): each asking renews the lock file.
bool folderGivenUp()
{
    return writeCheck() && !writeCheck()();
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Why a file could not be removed, in the user's words.
QString reasonText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("der Datenträger ist voll");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    default:
        return QStringLiteral("Fehler ") + QString::number(error);
    }
}

// Has what was collected told, unless a start holds it until every file is read.
void tellUnlessHeld()
{
    if (!notes().holding && teller())
        teller()();
}

} // namespace

DataFile::DataFile(const QString* path, Kind kind, QString keyField, QString one, QString many)
    : m_path(path), m_kind(kind), m_keyField(std::move(keyField)), m_one(std::move(one)), m_many(std::move(many))
{
}

qint32 DataFile::apply(QString& text, const QStringList& acts) const
{
    if (acts.isEmpty())
        return 0;
    if (settings())
        return SessionSettings::apply(text, acts);
    KeyedRecords records(m_keyField);
    records.ReadText(text);
    const qint32 changed = static_cast<qint32>(records.ApplyActs(acts).size());
    text = records.WriteText();
    return changed;
}

QStringList DataFile::keptActs() const
{
    besideFiles();
    QStringList all;
    for (const Kept& k : std::as_const(m_kept))
        all += k.acts;
    return all;
}

QString DataFile::readAndTell(const QString& consequence)
{
    const bool first = m_state == State::NotRead;
    bool failed = false;
    QString text = f_ReadFile(path(), &failed);
    if (!failed) {
        m_state = State::Read;
        text = takeBack(text);
    } else {
        if (m_state != State::Unreadable) {
            m_startUnread = m_startUnread || first;
            m_state = State::Unreadable;
            bool earlier = false;
            if (journaled() && !m_ownOnDisk) {
                // The newest journal an earlier start wrote (besideFiles holds only those that
                // read): this session shows what it did and goes on there.
                besideFiles();
                for (auto k = m_kept.crbegin(); k != m_kept.crend() && m_own.isEmpty(); ++k)
                    if (k->journal)
                        m_own = k->file;
                m_ownOnDisk = earlier = !m_own.isEmpty();
                if (m_own.isEmpty())
                    m_own = f_TimeStampedName(path());
            }
            notes().unread << f_FileNotReadText(path(), m_own, earlier) + consequence;
            tellUnlessHeld();
        }
        // Read again while it still cannot be read (the saved searches are read at every opening
        // of their manager): what the journals and this session did, on nothing.
        text.clear();
        if (journaled())
            apply(text, keptActs() + m_acts);
    }
    if (first && settings())
        m_session.start(text);
    m_image = text;
    return text;
}

QString DataFile::writeTarget() const
{
    return unreadable() && !m_own.isEmpty() ? m_own : path();
}

bool DataFile::write(const QString& text)
{
    if (folderGivenUp())
        return true;
    if (!journaled())
        return f_WriteFile(path(), text);
    if (settings()) {
        IniFile image;
        image.setText(text);
        m_session.setAll(image);
        m_acts += m_session.takeActs();
    } else {
        m_acts += clsRecordStore::ActsBetween(m_keyField, m_image, text, m_kind == Kind::Records);
        m_image = text;
    }
    return writeNow(text);
}

bool DataFile::writeNow(const QString& text)
{
    if (unreadable())
        return writeJournal();
    QString target = text;
    if (settings() && m_startUnread) {
        // The session's values of the keys it never set are not the file's: only what it did
        // goes, onto what the file holds now.
        if (m_acts.isEmpty() && m_kept.isEmpty())
            return true;
        bool failed = false;
        target = f_ReadFile(path(), &failed);
        if (failed)
            return false;
        apply(target, keptActs() + m_acts);
    }
    if (f_WriteFile(path(), target)) {
        m_acts.clear();
        if (!m_kept.isEmpty())
            retire(std::nullopt);
        if (settings())
            m_session.written(target);
        else
            m_image = target;
        return true;
    }
    // The file keeps what it held. Journals a take-back could not write into it yet get what the
    // session did after them, so that they never undo it later. After an end signal nobody
    // answers the closing's box and the session ends meanwhile, so the choice that loses nothing
    // is taken: what the session did is journaled as for a file that cannot be read, and the
    // next start that can write the file applies it. The writes still go to the file itself.
    if (m_kept.isEmpty() && !endSignalReceived())
        return false;
    return writeJournal() && endSignalReceived();
}

bool DataFile::writeJournal()
{
    besideFiles();
    auto own = std::find_if(m_kept.begin(), m_kept.end(), [this](const Kept& k) { return m_ownOnDisk && k.file == m_own; });
    bool claimed = false;
    if (own == m_kept.end()) {
        // Nothing of this session to keep yet: no file beside it.
        if (m_acts.isEmpty())
            return true;
        // Claimed empty first, and only where nothing has the name: a file that took the name
        // since the start chose it (a user's, another copy's) is never written over; the writer
        // then replaces the claimed file whole, or, when that fails, it goes again, so that no
        // empty file is left.
        const QString told = m_own;
        m_ownOnDisk = false;
        for (int attempt = 0; attempt < 3 && !m_ownOnDisk; ++attempt) {
            if (m_own.isEmpty())
                m_own = f_TimeStampedName(path());
            if (m_own.isEmpty())
                return false;
            if (f_CreateNewFile(m_own))
                m_ownOnDisk = true;
            else if (QFileInfo(m_own).exists() || QFileInfo(m_own).isSymLink())
                m_own.clear();
            else
                return false;
        }
        if (!m_ownOnDisk)
            return false;
        claimed = true;
        if (!told.isEmpty() && m_own != told && unreadable()) {
            // The start named another file: the user must know where the changes are.
            notes().unread << QStringLiteral("Die Datei ") + native(told)
                                  + QStringLiteral(" gab es inzwischen schon. Kobrinta speichert die Änderungen "
                                                   "dieser Sitzung an ")
                                  + native(path()) + QStringLiteral(" stattdessen in der neuen Datei ")
                                  + native(m_own) + QLatin1Char('.');
            tellUnlessHeld();
        }
        m_kept.append(Kept{m_own, 0, {}, true});
        own = m_kept.end() - 1;
    }
    if (m_ownSession == 0)
        m_ownSession = std::max(nextKeptSession(), m_newestSession + 1);
    QString text = keptMark() + kSessionWord + QString::number(m_ownSession) + QStringLiteral("\r\n");
    for (const QString& act : own->acts + m_acts)
        text += act + QStringLiteral("\r\n");
    if (!f_WriteFile(m_own, text)) {
        if (claimed) {
            m_kept.erase(own);
            if (QFile::remove(m_own))
                m_ownOnDisk = false;
        }
        return false;
    }
    // Written by this session, the journal is now the newest, whatever its name says.
    Kept written = *own;
    written.session = m_ownSession;
    m_kept.erase(own);
    m_kept.append(written);
    return true;
}

void DataFile::noteStartValues(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [key, value] : values)
        m_session.noteStart(section, key, value);
}

void DataFile::noteStartValues(const IniFile& image)
{
    m_session.noteStart(image);
}

void DataFile::noteSet(const IniFile& image)
{
    m_session.setAll(image);
    const QStringList acts = m_session.takeActs();
    m_acts += acts;
    // As they happen: a session that ends without its closing keeps them all the same.
    if (unreadable() && !acts.isEmpty() && !folderGivenUp())
        writeJournal();
}

void DataFile::noteMeasured(const QString& section, const QString& key)
{
    m_session.noteMeasured(section, key);
}

QString DataFile::value(const QString& section, const QString& key)
{
    IniFile ini;
    ini.setText(readAndTell());
    return ini.value(section, key);
}

bool DataFile::setValues(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    IniFile ini;
    ini.setText(readAndTell());
    for (const auto& [key, value] : values)
        if (!ini.setValue(section, key, value))
            return false;
    // Only these keys are the window's: the rest of the image is what the file holds.
    if (settings()) {
        for (const auto& [key, value] : values)
            m_session.set(section, key, value);
        m_acts += m_session.takeActs();
    }
    return !ini.changed() || folderGivenUp() || writeNow(ini.text());
}

QString DataFile::whatStandsInstead() const
{
    switch (f_WhatStands(path())) {
    case FileStand::Folder:
        return QStringLiteral("ein Ordner");
    case FileStand::LinkToNothing:
        return QStringLiteral("eine Verknüpfung ins Leere");
    case FileStand::Pipe:
        return QStringLiteral("eine benannte Pipe");
    case FileStand::Socket:
        return QStringLiteral("ein Socket");
    case FileStand::Device:
        return QStringLiteral("ein Gerät");
    case FileStand::Empty:
    case FileStand::Regular:
    case FileStand::Unknown:
        break;
    }
    return QString();
}

QString DataFile::keptMark() const
{
    return QStringLiteral("; Kobrinta: Handlungen für ") + f_GetFileName(path());
}

QString DataFile::imageMark() const
{
    return QStringLiteral("; Kobrinta: aufbewahrt für ") + f_GetFileName(path());
}

bool DataFile::readKept(const QString& file, Kept* kept, bool* unreadableFile) const
{
    bool failed = false;
    const QString whole = f_ReadFile(file, &failed);
    if (failed) {
        *unreadableFile = true;
        return false;
    }
    const bool journal = whole.startsWith(keptMark());
    if (!journal && !whole.startsWith(imageMark()))
        return false;
    QStringView rest = QStringView(whole).mid(journal ? keptMark().size() : imageMark().size());
    qint64 writtenBy = 0;
    if (rest.startsWith(kSessionWord)) {
        rest = rest.mid(kSessionWord.size());
        qsizetype digits = 0;
        while (digits < rest.size() && digits < 18 && rest[digits] >= u'0' && rest[digits] <= u'9')
            ++digits;
        bool number = false;
        writtenBy = rest.left(digits).toLongLong(&number);
        if (!number || writtenBy <= 0)
            return false;
        rest = rest.mid(digits);
    }
    if (rest.startsWith(u'\r'))
        rest = rest.mid(1);
    if (!rest.isEmpty() && !rest.startsWith(u'\n'))
        return false;
    const QString body = rest.mid(rest.isEmpty() ? 0 : 1).toString();
    kept->file = file;
    kept->session = writtenBy;
    kept->journal = journal;
    kept->acts.clear();
    if (journal) {
        for (QStringView line : QStringView(body).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (!line.isEmpty())
                kept->acts << line.toString();
        }
    } else {
        // An earlier build kept images: each record or setting it holds counts as set anew.
        kept->acts = settings() ? SessionSettings::actsOfImage(body) : clsRecordStore::ActsOfImage(m_keyField, body);
    }
    return true;
}

bool DataFile::noteTaken(const QStringList& entries) const
{
    // Notes of files that are gone since are dropped: their names may come again.
    QStringList lines;
    for (const QString& entry : readTakenList(path())) {
        const QString name = entry.left(entry.lastIndexOf(QLatin1Char('|')));
        if (!name.isEmpty() && QFileInfo(f_GetFolder(path()) + name).isFile())
            lines << entry;
    }
    lines << entries;
    lines.removeDuplicates();
    lines.sort();
    return f_WriteFile(takenListPath(path()), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QStringList DataFile::besideFiles() const
{
    if (!journaled())
        return {};
    if (!m_listed) {
        m_listed = true;
        m_kept.clear();
        const QSet<QString> taken = readTakenList(path());
        QList<Kept> found;
        QStringList unreadKept;
        for (const QString& file : f_TimeStampedNames(path())) {
            const QFileInfo info(file);
            if (info.isSymLink() || !info.isFile() || m_retired.contains(file))
                continue;
            Kept kept;
            bool unreadableFile = false;
            if (!readKept(file, &kept, &unreadableFile)) {
                if (unreadableFile)
                    unreadKept << file;
                continue;
            }
            if (!taken.contains(takenEntry(file, kept.session)))
                found.append(kept);
        }
        // In the order of their sessions; those of an earlier build, which name none, first and
        // in the order of their names.
        std::stable_sort(found.begin(), found.end(), [](const Kept& a, const Kept& b) { return a.session < b.session; });
        m_newestSession = found.isEmpty() ? 0 : found.last().session;
        m_kept = found;
        if (!unreadKept.isEmpty()) {
            // It may hold what an earlier session did: the user must know it lies there unused.
            notes().unread << QStringLiteral("Kobrinta kann ")
                                  + (unreadKept.size() == 1 ? QStringLiteral("die Datei ") : QStringLiteral("die Dateien "))
                                  + f_FileNamesText(unreadKept)
                                  + QStringLiteral(" neben ") + native(path())
                                  + QStringLiteral(" nicht lesen. Darin können Änderungen einer früheren Sitzung "
                                                   "stehen; Kobrinta übernimmt sie, sobald sie lesbar ")
                                  + (unreadKept.size() == 1 ? QStringLiteral("ist.") : QStringLiteral("sind."));
            tellUnlessHeld();
        }
    }
    QStringList files;
    for (const Kept& k : std::as_const(m_kept))
        files << k.file;
    return files;
}

void DataFile::forget()
{
    m_state = State::NotRead;
    m_takeBackFailureTold = false;
    m_own.clear();
    m_ownOnDisk = false;
    m_ownSession = 0;
    m_startUnread = false;
    m_session.clear();
    m_acts.clear();
    m_image.clear();
    m_listed = false;
    m_kept.clear();
    m_newestSession = 0;
    m_retired.clear();
}

QString DataFile::takeBack(const QString& text)
{
    QString merged = text;
    if (besideFiles().isEmpty()) {
        // What this session did that a failed write kept from the file.
        apply(merged, m_acts);
        return merged;
    }
    const QStringList files = besideFiles();
    const qint32 taken = apply(merged, keptActs() + m_acts);
    if (f_WriteFile(path(), merged)) {
        m_acts.clear();
        if (settings())
            m_session.written(merged);
        retire(taken);
    } else if (!m_takeBackFailureTold) {
        // Once a session: every later reading (the saved searches are read at each opening of
        // their manager, a window's settings key by key) would try again and fail alike.
        m_takeBackFailureTold = true;
        notes().takeBackFailed = true;
        notes().takenBack << QStringLiteral("Die Datei ") + native(path())
                                 + QStringLiteral(" ist wieder lesbar. Kobrinta zeigt ") + countText(taken)
                                 + QStringLiteral(" aus ") + f_FileNamesText(files)
                                 + QStringLiteral(", konnte sie aber nicht in ") + native(path())
                                 + QStringLiteral(" speichern. ")
                                 + (files.size() == 1 ? QStringLiteral("Diese Datei bleibt erhalten.")
                                                      : QStringLiteral("Diese Dateien bleiben erhalten."));
    }
    tellUnlessHeld();
    return merged;
}

void DataFile::retire(std::optional<qint32> taken)
{
    // Only now: what they hold is in the file. Whatever becomes of them, this start never
    // applies them again.
    QStringList all, removed, left, noted;
    int error = 0;
    for (const Kept& k : std::as_const(m_kept)) {
        all << k.file;
        if (::unlink(QFile::encodeName(k.file).constData()) == 0) {
            removed << k.file;
            continue;
        }
        error = errno;
        left << k.file;
        noted << takenEntry(k.file, k.session);
    }
    m_kept.clear();
    m_own.clear();
    m_ownOnDisk = false;
    m_ownSession = 0;
    const bool allNoted = noted.isEmpty() || noteTaken(noted);
    if (!allNoted)
        for (const QString& file : std::as_const(left))
            m_retired.insert(file);

    // A write of the session that took the journals' acts in with its own tells only what stays.
    if (!taken && left.isEmpty())
        return;
    const auto these = [](const QStringList& files) {
        return files.size() == 1 ? QStringLiteral("diese Datei") : QStringLiteral("diese Dateien");
    };
    QString text = taken ? QStringLiteral("Die Datei ") + native(path()) + QStringLiteral(" ist wieder lesbar. Kobrinta hat ")
                               + countText(*taken) + QStringLiteral(" aus ") + f_FileNamesText(all)
                               + QStringLiteral(" in sie übernommen")
                         : QStringLiteral("Kobrinta hat die Änderungen aus ") + f_FileNamesText(all)
                               + QStringLiteral(" jetzt in ") + native(path()) + QStringLiteral(" gespeichert");
    if (left.isEmpty())
        text += QStringLiteral(" und ") + these(all) + QStringLiteral(" gelöscht.");
    else if (removed.isEmpty())
        text += QStringLiteral(", konnte ") + these(all) + QStringLiteral(" aber nicht löschen.");
    else
        text += QStringLiteral(" und ") + f_FileNamesText(removed) + QStringLiteral(" gelöscht; ")
                + f_FileNamesText(left) + QStringLiteral(" konnte es nicht löschen.");
    if (!left.isEmpty() && allNoted)
        text += left.size() == 1 ? QStringLiteral(" Sie wird nicht noch einmal übernommen.")
                                 : QStringLiteral(" Sie werden nicht noch einmal übernommen.");
    else if (!left.isEmpty())
        text += QStringLiteral(" Auch vermerken, dass sie übernommen ") + (left.size() == 1 ? QStringLiteral("ist") : QStringLiteral("sind"))
                + QStringLiteral(", konnte Kobrinta nicht (") + reasonText(error)
                + QStringLiteral("). Beim nächsten Start übernimmt Kobrinta sie deshalb noch einmal, und was Sie "
                                 "seitdem an denselben Einträgen geändert haben, wird dann wieder überschrieben. "
                                 "Löschen Sie sie nach dem Beenden von Kobrinta selbst.");
    notes().takenBack << text;
    if (!left.isEmpty())
        notes().takeBackFailed = true;
    tellUnlessHeld();
}

QString DataFile::countText(qint32 n) const
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? m_one : m_many);
}

void s_ForgetDataFiles()
{
    for (DataFile* f : {&g_WatchData, &g_SearchData, &g_CatData, &g_INIData})
        f->forget();
    notes() = Notes();
}

void s_HoldDataFileNotes()
{
    notes().holding = true;
}

QList<DataFileNote> s_TakeDataFileNotes()
{
    Notes& n = notes();
    n.holding = false;
    const QStringList unread = std::exchange(n.unread, {});
    const QStringList takenBack = std::exchange(n.takenBack, {});
    const bool failed = std::exchange(n.takeBackFailed, false);
    QList<DataFileNote> told;
    if (!unread.isEmpty())
        told.append({unread.join(QStringLiteral("\r\n\r\n")), vbExclamation | vbOKOnly});
    if (!takenBack.isEmpty())
        told.append({takenBack.join(QStringLiteral("\r\n\r\n")), (failed ? vbExclamation : vbInformation) | vbOKOnly});
    return told;
}

void setDataFileNotesTeller(std::function<void()> tell)
{
    teller() = std::move(tell);
}

void setDataFolderWriteCheck(std::function<bool()> mayWrite)
{
    writeCheck() = std::move(mayWrite);
}

QString f_FileNotReadText(const QString& path, const QString& besidePath, bool earlier)
{
    QString text = QStringLiteral("Die Datei ") + native(path) + QStringLiteral(" konnte nicht gelesen werden.");
    if (besidePath.isEmpty())
        return text;
    if (earlier)
        return text
               + QStringLiteral("\r\n\r\nKobrinta überschreibt sie nicht. Es zeigt, was eine frühere Sitzung stattdessen "
                                "in der Datei ")
               + native(besidePath)
               + QStringLiteral(" gespeichert hat, und speichert auch die Änderungen dieser Sitzung dort.");
    return text
           + QStringLiteral("\r\n\r\nKobrinta überschreibt sie nicht. Änderungen dieser Sitzung speichert Kobrinta "
                            "stattdessen in der neuen Datei ")
           + native(besidePath) + QLatin1Char('.');
}
