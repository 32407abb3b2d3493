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

#include <fcntl.h>
#include <unistd.h>


DataFile g_WatchData(&g_WatchFile, DataFile::Kind::Records, QStringLiteral("article_no"), QStringLiteral("Artikel"),
                     QStringLiteral("Artikel"));
DataFile g_SearchData(&g_SearchFile, DataFile::Kind::Records, QStringLiteral("key"),
                      QStringLiteral("gespeicherte Suche"), QStringLiteral("gespeicherte Suchen"));
DataFile g_CatData(&g_CatFile, DataFile::Kind::Replaced, QString(), QString(), QString());
DataFile g_INIData(&g_INIFile, DataFile::Kind::Settings, QString(), QStringLiteral("Einstellung"),
                   QStringLiteral("Einstellungen"));

namespace {

// Records of any key field, for taking one file's records into another's.
class KeyedRecords : public clsRecordStore {
public:
    explicit KeyedRecords(const QString& keyField) : clsRecordStore(keyField, QStringLiteral("DataFile.takeBack")) {}
};

// A kept file is newer than the file (every start that reads the file takes back first), so its
// records replace the file's of the same key, the kept texts in the order of their sessions: of
// a record kept twice, the later session's stands. Counts each record that came in once.
qint32 takeInRecords(const QString& keyField, QString& text, const QStringList& kept)
{
    KeyedRecords records(keyField);
    records.ReadText(text);
    QSet<QString> taken;
    for (const QString& keptText : kept)
        for (const QString& key : records.TakeIn(keptText))
            taken.insert(key.toCaseFolded());
    text = records.WriteText();
    return static_cast<qint32>(taken.size());
}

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

// The kept files a take-back took in that could neither be removed nor emptied (a folder that
// lets nobody but their owner remove them, another owner's file) stay with their mark. So that
// each is taken in only once, the take-back notes them, by name and session, in one small file
// beside the data file; a kept file written again after that carries a new session and counts
// again. Lines "name|session".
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

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Has what was collected told, unless a start holds it until every file is read.
void tellUnlessHeld()
{
    if (!notes().holding && teller())
        teller()();
}

} // namespace

DataFile::DataFile(const QString* path, Kind kind, QString keyField, QString one, QString many)
    : m_path(path), m_one(std::move(one)), m_many(std::move(many))
{
    // What differs between the kinds is how kept texts come in, and that settings keep only
    // what a session set.
    if (kind == Kind::Records)
        m_takeIn = [keyField](QString& text, const QStringList& kept) { return takeInRecords(keyField, text, kept); };
    else if (kind == Kind::Settings)
        m_takeIn = [](QString& text, const QStringList& kept) { return SessionSettings::takeInto(text, kept); };
    m_settings = kind == Kind::Settings;
}

QString DataFile::readAndTell(const QString& consequence)
{
    const bool first = m_state == State::NotRead;
    bool failed = false;
    QString text = f_ReadFile(path(), &failed);
    if (!failed) {
        m_state = State::Read;
        m_beside.clear();
        m_besideOnDisk = false;
        text = takeBack(text);
        if (first && m_settings)
            m_session.start(text);
        return text;
    }
    if (m_state != State::Unreadable) {
        m_startUnread = m_startUnread || first;
        m_state = State::Unreadable;
        m_beside.clear();
        m_besideOnDisk = false;
        if (m_takeIn) {
            // The newest file an earlier start kept (besideFiles holds only those that read):
            // this session shows it and goes on there.
            const QStringList kept = besideFiles();
            if (!kept.isEmpty()) {
                m_beside = kept.last();
                m_besideOnDisk = true;
            } else {
                m_beside = f_TimeStampedName(path());
            }
        }
        notes().unread << f_FileNotReadText(path(), m_beside, m_besideOnDisk) + consequence;
        tellUnlessHeld();
    }
    // Read again while it still cannot be read (the saved searches are read at every opening of
    // their manager), the list is what is kept beside it: the next write must not drop it.
    QString keptText;
    if (m_besideOnDisk)
        readKept(m_beside, &keptText);
    if (first && m_settings)
        m_session.start(keptText);
    return keptText;
}

QString DataFile::writeTarget() const
{
    return unreadable() && !m_beside.isEmpty() ? m_beside : path();
}

bool DataFile::write(const QString& text)
{
    if (m_settings) {
        IniFile image;
        image.setText(text);
        m_session.setAll(image);
    }
    return writeNow(text);
}

bool DataFile::writeNow(const QString& text)
{
    if (writeCheck() && !writeCheck()())
        return true;
    if (!m_takeIn)
        return f_WriteFile(path(), text);
    if (m_settings && (m_startUnread || unreadable())) {
        // The session's values of the keys it never set are not the file's: only what it set
        // goes, into what the file, or the file beside it, holds now.
        if (m_session.isEmpty())
            return true;
        bool failed = false;
        QString target;
        if (!unreadable())
            target = f_ReadFile(path(), &failed);
        else if (m_besideOnDisk)
            failed = !readKept(m_beside, &target);
        if (failed)
            return false;
        SessionSettings::takeInto(target, {m_session.text()}, unreadable());
        if (unreadable())
            return writeBeside(target);
        return f_WriteFile(path(), target) || keepBesideAtTheEnd(m_session.text());
    }
    if (unreadable())
        return writeBeside(text);
    // Settings keep beside only what the session set, not the whole image: the take-back lets
    // a kept value win key by key, so every value the session merely read from the file (and
    // the window places of this screen) would come back over what the file holds by then,
    // changed by hand or by a later session that could write it.
    if (!f_WriteFile(path(), text))
        return keepBesideAtTheEnd(m_settings ? m_session.text() : text);
    if (m_settings)
        m_session.written(text);
    return true;
}

bool DataFile::keepBesideAtTheEnd(const QString& text)
{
    // Without an end signal the user decides at the closing's box; after it nobody answers that
    // box and the session ends meanwhile, so the choice that loses nothing is taken: what
    // would have gone into the file is kept beside it, as for a file that cannot be read, and
    // the next start that can write the file takes it back. The writes still go to the file
    // itself; a second one of the session goes on in the same kept file.
    if (!endSignalReceived() || unreadable())
        return false;
    m_beside = m_keptAtEnd;
    m_besideOnDisk = !m_keptAtEnd.isEmpty() && QFileInfo(m_keptAtEnd).isFile();
    const bool kept = writeBeside(text);
    if (m_besideOnDisk)
        m_keptAtEnd = m_beside;
    m_beside.clear();
    m_besideOnDisk = false;
    return kept;
}

bool DataFile::writeBeside(const QString& text)
{
    if (!m_besideOnDisk) {
        // Nothing of this session to keep yet: no file beside it.
        if (text.isEmpty())
            return true;
        // Made empty first, and only where nothing has the name: a file that took the name
        // since the start chose it (a user's, another copy's) is never written over; the
        // writer then replaces the empty file whole.
        const QString told = m_beside;
        for (int attempt = 0; attempt < 3 && !m_besideOnDisk; ++attempt) {
            if (m_beside.isEmpty())
                m_beside = f_TimeStampedName(path());
            if (m_beside.isEmpty())
                return false;
            if (f_CreateNewFile(m_beside))
                m_besideOnDisk = true;
            else if (QFileInfo(m_beside).exists() || QFileInfo(m_beside).isSymLink())
                m_beside.clear();
            else
                return false;
        }
        if (!m_besideOnDisk)
            return false;
        if (!told.isEmpty() && m_beside != told) {
            // The start named another file: the user must know where the changes are.
            notes().unread << QStringLiteral("Die Datei ") + native(told)
                                  + QStringLiteral(" gab es inzwischen schon. Kobrinta speichert die Änderungen "
                                                   "dieser Sitzung an ")
                                  + native(path()) + QStringLiteral(" stattdessen in der neuen Datei ")
                                  + native(m_beside) + QLatin1Char('.');
            tellUnlessHeld();
        }
    }
    if (m_keptSession == 0) {
        besideFiles();
        m_keptSession = std::max(nextKeptSession(), m_newestSession + 1);
    }
    if (!f_WriteFile(m_beside, keptMark() + kSessionWord + QString::number(m_keptSession) + QStringLiteral("\r\n") + text))
        return false;
    // Written by this session, the file is now the newest kept one, whatever its name says.
    besideFiles();
    m_kept.removeAll(m_beside);
    m_kept << m_beside;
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
    if (m_settings)
        for (const auto& [key, value] : values)
            m_session.set(section, key, value);
    return !ini.changed() || writeNow(ini.text());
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
    return QStringLiteral("; Kobrinta: aufbewahrt für ") + f_GetFileName(path());
}

bool DataFile::readKept(const QString& file, QString* text, qint64* session) const
{
    bool failed = false;
    const QString whole = f_ReadFile(file, &failed);
    const QString mark = keptMark();
    if (failed || !whole.startsWith(mark))
        return false;
    QStringView rest = QStringView(whole).mid(mark.size());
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
    if (session)
        *session = writtenBy;
    if (rest.startsWith(u'\r'))
        rest = rest.mid(1);
    if (!rest.isEmpty() && !rest.startsWith(u'\n'))
        return false;
    if (text)
        *text = rest.mid(rest.isEmpty() ? 0 : 1).toString();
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
    if (!m_takeIn)
        return {};
    if (!m_listed) {
        m_listed = true;
        m_kept.clear();
        const QSet<QString> taken = readTakenList(path());
        QList<std::pair<qint64, QString>> found;
        for (const QString& file : f_TimeStampedNames(path())) {
            const QFileInfo info(file);
            qint64 session = 0;
            if (!info.isSymLink() && info.isFile() && readKept(file, nullptr, &session)
                && !taken.contains(takenEntry(file, session)))
                found.append({session, file});
        }
        // In the order of their sessions; those of an earlier build, which name none, first and
        // in the order of their names.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_newestSession = found.isEmpty() ? 0 : found.last().first;
        for (const auto& f : std::as_const(found))
            m_kept << f.second;
    }
    return m_kept;
}

void DataFile::forget()
{
    m_state = State::NotRead;
    m_takeBackFailureTold = false;
    m_beside.clear();
    m_besideOnDisk = false;
    m_startUnread = false;
    m_session.clear();
    m_listed = false;
    m_kept.clear();
    m_newestSession = 0;
    m_keptSession = 0;
    m_keptAtEnd.clear();
}

QString DataFile::takeBack(const QString& text)
{
    const QStringList kept = besideFiles();
    if (kept.isEmpty())
        return text;

    QStringList keptTexts;
    QStringList takenIn;
    QList<qint64> sessions;
    for (const QString& file : kept) {
        QString keptText;
        qint64 session = 0;
        if (!readKept(file, &keptText, &session))
            continue;
        keptTexts << keptText;
        takenIn << file;
        sessions << session;
    }
    if (takenIn.isEmpty())
        return text;
    QString merged = text;
    const qint32 taken = m_takeIn(merged, keptTexts);

    const QString count = countText(taken);
    const auto these = [](const QStringList& files) {
        return files.size() == 1 ? QStringLiteral("diese Datei") : QStringLiteral("diese Dateien");
    };
    if (f_WriteFile(path(), merged)) {
        // Only now: what they held is in the file. Whatever becomes of them, this session
        // never takes them in again.
        QStringList removed, left, noted;
        bool allEmptied = true;
        for (qsizetype i = 0; i < takenIn.size(); ++i) {
            const QString& file = takenIn[i];
            m_kept.removeAll(file);
            if (QFile::remove(file)) {
                removed << file;
                continue;
            }
            left << file;
            // One that stays (a folder without the right to remove from it) is emptied where it
            // lies: without its mark it is never taken in again, and its old settings never
            // again win over newer ones.
            const int fd = openRegularFile(file, O_WRONLY | O_TRUNC);
            if (fd >= 0) {
                ::close(fd);
            } else {
                allEmptied = false;
                noted << takenEntry(file, sessions[i]);
            }
        }
        const bool allNoted = noted.isEmpty() || noteTaken(noted);
        QString text = QStringLiteral("Die Datei ") + native(path()) + QStringLiteral(" ist wieder lesbar. Kobrinta hat ")
                       + count + QStringLiteral(" aus ") + f_FileNamesText(takenIn) + QStringLiteral(" in sie übernommen");
        if (left.isEmpty())
            text += QStringLiteral(" und ") + these(takenIn) + QStringLiteral(" gelöscht.");
        else if (removed.isEmpty())
            text += QStringLiteral(", konnte ") + these(takenIn) + QStringLiteral(" aber nicht löschen.");
        else
            text += QStringLiteral(" und ") + f_FileNamesText(removed) + QStringLiteral(" gelöscht; ")
                    + f_FileNamesText(left) + QStringLiteral(" konnte es nicht löschen.");
        if (!left.isEmpty() && allEmptied)
            text += left.size() == 1 ? QStringLiteral(" Sie ist jetzt leer und wird nicht noch einmal übernommen.")
                                     : QStringLiteral(" Sie sind jetzt leer und werden nicht noch einmal übernommen.");
        else if (!left.isEmpty() && allNoted)
            text += left.size() == 1 ? QStringLiteral(" Sie wird nicht noch einmal übernommen.")
                                     : QStringLiteral(" Sie werden nicht noch einmal übernommen.");
        notes().takenBack << text;
        if (!left.isEmpty())
            notes().takeBackFailed = true;
    } else if (!m_takeBackFailureTold) {
        // Once a session: every later reading (the saved searches are read at each opening of
        // their manager, a window's settings key by key) would try again and fail alike.
        m_takeBackFailureTold = true;
        notes().takeBackFailed = true;
        notes().takenBack << QStringLiteral("Die Datei ") + native(path())
                                 + QStringLiteral(" ist wieder lesbar. Kobrinta zeigt ") + count
                                 + QStringLiteral(" aus ") + f_FileNamesText(takenIn)
                                 + QStringLiteral(", konnte sie aber nicht in ") + native(path())
                                 + QStringLiteral(" speichern. ")
                                 + (takenIn.size() == 1 ? QStringLiteral("Diese Datei bleibt erhalten.")
                                                        : QStringLiteral("Diese Dateien bleiben erhalten."));
    }
    tellUnlessHeld();
    return merged;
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
