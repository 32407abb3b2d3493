#pragma once
// A file its user may write but not read (mode 200), for as long as the object lives, whoever
// runs the test. Root reads every file by its capabilities to pass over the rights of files
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH); while the object lives they are left out of the
// effective set of the calling thread, so root meets the refusal an ordinary user meets. They
// stay permitted and come back at the end.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class UnreadableFile {
public:
    explicit UnreadableFile(const QString& path)
        : m_path(path)
        , m_mode(QFile::permissions(path))
    {
        EXPECT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
        if (::geteuid() != 0)
            return;
        EXPECT_EQ(::syscall(SYS_capget, &m_header, m_caps), 0);
        __user_cap_data_struct dropped[2] = {m_caps[0], m_caps[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, dropped) == 0;
        EXPECT_TRUE(m_dropped);
    }
    ~UnreadableFile()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_caps);
        QFile::setPermissions(m_path, m_mode);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    QString m_path;
    QFileDevice::Permissions m_mode;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_caps[2]{};
    bool m_dropped = false;
};
