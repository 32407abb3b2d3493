// The main of every test program: a private HOME and XDG folders, then a QApplication
// (offscreen through ctest's environment), then GoogleTest.
#include "platform/messagebox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
class StrayBoxService final : public MessageService {
public:
    int show(const QString& prompt, int, const QString& title) override
    {
        std::fprintf(stderr, "[unscripted message box] %s: %s\n", qPrintable(title), qPrintable(prompt));
        return vbOK;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kobtest-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toLocal8Bit();
    ::setenv("HOME", root.constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    // A box that a test did not script must never wait for a click: it answers OK and is
    // printed, so the test shows where it came from.
    StrayBoxService strayBoxes;
    setMessageService(&strayBoxes);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
