#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// The registry store is read at every start. What is no regular file in its place is never
// opened: the start goes on with the defaults, and nothing replaces it.
TEST(Registry, WhatIsNoFileInItsPlaceReadsAsEmptyAndStays)
{
    setRegistryFolder(QStringLiteral("kobrinta4"));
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

// The store knows no program: its file lies in the folder the program gave, and a store without
// one keeps nothing anywhere.
TEST(Registry, KeepsItsFileInTheFolderItWasGiven)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const struct {
        const char* folder;
        const char* value;
    } cases[] = {{"kobrinta4", "4"}, {"anderes programm", "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        setRegistryFolder(QString::fromUtf8(c.folder));
        const QString file = config + QLatin1Char('/') + QString::fromUtf8(c.folder) + QStringLiteral("/registry.ini");
        EXPECT_EQ(registryFilePath(), file);
        SaveSetting(QStringLiteral("App"), QStringLiteral("settings"), QStringLiteral("wert"), QString::fromUtf8(c.value));
        ASSERT_TRUE(QFileInfo(file).isFile());
        EXPECT_EQ(GetSetting(QStringLiteral("App"), QStringLiteral("settings"), QStringLiteral("wert")),
                  QString::fromUtf8(c.value));
    }
    // Each folder kept its own value.
    setRegistryFolder(QStringLiteral("kobrinta4"));
    EXPECT_EQ(GetSetting(QStringLiteral("App"), QStringLiteral("settings"), QStringLiteral("wert")), QStringLiteral("4"));

    setRegistryFolder(QString());
    const QStringList before = QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    SaveSetting(QStringLiteral("App"), QStringLiteral("settings"), QStringLiteral("wert"), QStringLiteral("9"));
    EXPECT_EQ(GetSetting(QStringLiteral("App"), QStringLiteral("settings"), QStringLiteral("wert"), QStringLiteral("leer")),
              QStringLiteral("leer"));
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}
