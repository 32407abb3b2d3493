#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// The registry store is read at every start. What is no regular file in its place is never
// opened: the start goes on with the defaults, and nothing replaces it.
TEST(Registry, WhatIsNoFileInItsPlaceReadsAsEmptyAndStays)
{
    const QString file = registryFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); }},
        {"link to nothing", [&] { ASSERT_TRUE(QFile::link(file + QStringLiteral(".nirgends"), file)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        c.make();
        // A read that waits for ever ends the test program (the alarm's default) instead of the run.
        ::alarm(60);
        EXPECT_EQ(GetSetting(QStringLiteral("Kobrinta4"), QStringLiteral("settings"), QStringLiteral("spnid"),
                             QStringLiteral("leer")),
                  QStringLiteral("leer"));
        SaveSetting(QStringLiteral("Kobrinta4"), QStringLiteral("settings"), QStringLiteral("spnid"), QStringLiteral("7"));
        DeleteSetting(QStringLiteral("Kobrinta4"), QStringLiteral("settings"), QStringLiteral("spnid"));
        ::alarm(0);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_TRUE(QLatin1String(c.name) == QLatin1String("FIFO") ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".nirgends")));
    }
    QFile::remove(file);
    // A file there works as before.
    SaveSetting(QStringLiteral("Kobrinta4"), QStringLiteral("settings"), QStringLiteral("spnid"), QStringLiteral("7"));
    EXPECT_EQ(GetSetting(QStringLiteral("Kobrinta4"), QStringLiteral("settings"), QStringLiteral("spnid"), QString()),
              QStringLiteral("7"));
}
