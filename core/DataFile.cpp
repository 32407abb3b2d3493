#include "core/DataFile.h"

#include "common/IniFile.h"
#include "common/clsRecordStore.h"
#include "common/files.h"
#include "core/globals.h"
#include "core/savefailure.h"
#include "platform/messagebox.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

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

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Shows what was collected, unless a start holds it until every file is read.
void tellUnlessHeld()
{
    if (!notes().holding)
        s_TellDataFileNotes();
}

} // namespace

DataFile::DataFile(const QString* path, Kind kind, QString keyField, QString one, QString many)
    : m_path(path), m_kind(kind), m_keyField(std::move(keyField)), m_one(std::move(one)), m_many(std::move(many))
{
}

QString DataFile::readAndTell(const QString& consequence)
{
    bool failed = false;
    const QString text = f_ReadFile(path(), &failed);
    if (!failed) {
        m_state = State::Read;
        m_beside.clear();
        m_besideOnDisk = false;
        return takeBack(text);
    }
    if (m_state != State::Unreadable) {
        m_state = State::Unreadable;
        m_beside.clear();
        m_besideOnDisk = false;
        if (m_kind != Kind::Replaced) {
            // The newest file an earlier start kept: this session shows it and goes on there.
            const QStringList kept = besideFiles();
            if (!kept.isEmpty()) {
                bool keptFailed = false;
                f_ReadFile(kept.last(), &keptFailed);
                if (!keptFailed) {
                    m_beside = kept.last();
                    m_besideOnDisk = true;
                }
            }
            if (m_beside.isEmpty())
                m_beside = f_TimeStampedName(path());
        }
        notes().unread << f_FileNotReadText(path(), m_beside, m_besideOnDisk) + consequence;
        tellUnlessHeld();
    }
    // Read again while it still cannot be read (the saved searches are read at every opening of
    // their manager), the list is what is kept beside it: the next write must not drop it.
    return m_besideOnDisk ? f_ReadFile(m_beside) : QString();
}

QString DataFile::writeTarget() const
{
    return unreadable() && !m_beside.isEmpty() ? m_beside : path();
}

bool DataFile::write(const QString& text)
{
    if (!unreadable() || m_kind == Kind::Replaced)
        return f_WriteFile(path(), text);
    if (!m_besideOnDisk) {
        // Nothing of this session to keep yet: no file beside it.
        if (text.isEmpty())
            return true;
        // Made empty first, and only where nothing has the name: a file that took the name
        // since the start chose it (a user's, another copy's) is never written over; the
        // writer then replaces the empty file whole.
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
    }
    return f_WriteFile(m_beside, text);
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
    return !ini.changed() || write(ini.text());
}

QString DataFile::whatStandsInstead() const
{
    if (f_FilePlace(path()) != FilePlace::Other)
        return QString();
    const QByteArray name = QFile::encodeName(path());
    struct stat at {};
    // A name that leads nowhere is told as the link it is.
    if (::stat(name.constData(), &at) != 0)
        return QStringLiteral("eine Verknüpfung ins Leere");
    if (S_ISDIR(at.st_mode))
        return QStringLiteral("ein Ordner");
    if (S_ISFIFO(at.st_mode))
        return QStringLiteral("eine benannte Pipe");
    if (S_ISSOCK(at.st_mode))
        return QStringLiteral("ein Socket");
    return QStringLiteral("ein Gerät");
}

QStringList DataFile::besideFiles() const
{
    if (m_kind == Kind::Replaced)
        return {};
    QStringList found;
    for (const QString& file : f_TimeStampedNames(path())) {
        const QFileInfo info(file);
        if (!info.isSymLink() && info.isFile())
            found << file;
    }
    return found;
}

void DataFile::forget()
{
    m_state = State::NotRead;
    m_takeBackFailureTold = false;
    m_beside.clear();
    m_besideOnDisk = false;
}

QString DataFile::takeBack(const QString& text)
{
    const QStringList kept = besideFiles();
    if (kept.isEmpty())
        return text;

    QString merged;
    qint32 taken = 0;
    QStringList takenIn;
    if (m_kind == Kind::Records) {
        KeyedRecords records(m_keyField);
        records.ReadText(text);
        // The newest first: of a record kept twice, the later session's stands.
        for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
            bool failed = false;
            const QString keptText = f_ReadFile(*it, &failed);
            if (failed)
                continue;
            taken += records.TakeInMissing(keptText);
            takenIn << *it;
        }
        merged = records.WriteText();
    } else {
        IniFile settings;
        settings.setText(text);
        // The oldest first: the later session's value is set last.
        for (const QString& file : kept) {
            bool failed = false;
            const QString keptText = f_ReadFile(file, &failed);
            if (failed)
                continue;
            IniFile keptSettings;
            keptSettings.setText(keptText);
            taken += settings.takeValuesFrom(keptSettings);
            takenIn << file;
        }
        merged = settings.text();
    }
    if (takenIn.isEmpty())
        return text;
    std::sort(takenIn.begin(), takenIn.end());

    const QString count = countText(taken);
    if (f_WriteFile(path(), merged)) {
        // Only now: what they held is in the file.
        for (const QString& file : std::as_const(takenIn))
            QFile::remove(file);
        notes().takenBack << QStringLiteral("Die Datei ") + native(path())
                                 + QStringLiteral(" ist wieder lesbar. Kobrinta hat ") + count
                                 + QStringLiteral(" aus ") + f_FileNamesText(takenIn)
                                 + QStringLiteral(" in sie übernommen und ")
                                 + (takenIn.size() == 1 ? QStringLiteral("diese Datei") : QStringLiteral("diese Dateien"))
                                 + QStringLiteral(" gelöscht.");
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

void s_TellDataFileNotes()
{
    Notes& n = notes();
    n.holding = false;
    const QStringList unread = std::exchange(n.unread, {});
    const QStringList takenBack = std::exchange(n.takenBack, {});
    const bool failed = std::exchange(n.takeBackFailed, false);
    if (!unread.isEmpty())
        MsgBox(unread.join(QStringLiteral("\r\n\r\n")), vbExclamation | vbOKOnly);
    if (!takenBack.isEmpty())
        MsgBox(takenBack.join(QStringLiteral("\r\n\r\n")), (failed ? vbExclamation : vbInformation) | vbOKOnly);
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
