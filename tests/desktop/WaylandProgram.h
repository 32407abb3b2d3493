#pragma once
// What every Wayland test begins and ends with: the program fresh on the headless desktop of
// run_wayland.sh, with nothing of an earlier test's data, and the user's mouse; afterwards the
// windows that live beside the main window (reminders) go with the test.
#include "common/window.h"
#include "desktop/WaylandDesktop.h"
#include "mainwindow/mainwindowhooks.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/EventPump.h"
#include "support/FreshProgram.h"
#include "support/RecordingMessageService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

class WaylandProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Natively, or under XWayland on the same desktop (KOB_WAYLAND_QPA=xcb).
        ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
                    || (QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("SWAYSOCK")))
            << "not on the Wayland desktop";
        installMainWindowHooks();
        s_FreshProgramForTests();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QFile::remove(registryFilePath());
        setProcessEndHook([](int) {});
        ASSERT_TRUE(mouse.start()) << "no virtual pointer";
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->property(kStaysInViewProperty).toBool())
                w->close();
        flushDeferredDeletes();
        s_FreshProgramForTests();
        setProcessEndHook(nullptr);
    }

    Mouse mouse;
    RecordingMessageService boxes;
};
