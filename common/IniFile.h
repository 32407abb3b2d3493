#pragma once
// A settings file (ini) held in memory: read once, changed key by key exactly as
// f_WriteINIValue changes the file on disk, and written back in one atomic replacement. A
// writer of many keys uses it so that the file never holds some of them old and some new.
//
// Section and key names compare ignoring case; values keep everything between the "=" and
// the line end except surrounding blanks (quotes stay). Lines are Windows-1252 with CRLF.
#include <QString>
#include <QStringList>

class IniFile {
public:
    // Reads the file; a missing file is an empty one. False when something is there that cannot
    // be read, as f_ReadFile tells it (then the object stays empty and must not be saved over
    // the file).
    bool load(const QString& path);

    // The value as f_ReadINIValue gives it; "" when the section or key is missing.
    QString value(const QString& section, const QString& key) const;

    // Changes the one line of the key in place (or adds the key at the end of its section, or
    // the section at the end), keeping every other line and its order. A null value removes
    // the key; an empty one gives "key=". False, and nothing changed, when a name or the
    // value would break the line structure (CR/LF/NUL anywhere, "=" in the key, "]" in the
    // section) or would not be found again by the reader.
    bool setValue(const QString& section, const QString& key, const QString& value);

    // Whether a setValue since load set a key or removed one, so that the file is to be written.
    bool changed() const { return m_changed; }

    // Replaces the file with the lines, each ended by CRLF (temporary file, then rename).
    bool save(const QString& path) const;

    // The image as the file's text (each line ended by CRLF), and an image made from such a
    // text, for a caller that reads and writes the file itself.
    QString text() const;
    void setText(const QString& text);

    // Every key as the reader finds it (the first line of a name in the first section of a
    // name), in file order; keys before any section are nobody's and left out.
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    QList<Entry> entries() const;
    // Whether the reader finds the key (even with an empty value).
    bool contains(const QString& section, const QString& key) const;

private:
    QStringList m_lines;
    bool m_changed = false;
};
