#pragma once
// A file its user may write but not read (mode 200), for as long as the object lives, whoever
// runs the test: under root, the rights of files count as for an ordinary user meanwhile.
#include "support/OrdinaryRights.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <optional>

class UnreadableFile {
public:
    explicit UnreadableFile(const QString& path)
        : m_path(path)
        , m_mode(QFile::permissions(path))
    {
        EXPECT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
        m_rights.emplace();
    }
    ~UnreadableFile()
    {
        m_rights.reset();
        QFile::setPermissions(m_path, m_mode);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    QString m_path;
    QFileDevice::Permissions m_mode;
    std::optional<OrdinaryRights> m_rights;
};
