#pragma once
// What every Wayland test begins and ends with: the program fresh on the headless desktop of
// run_wayland.sh, with nothing of an earlier test's data, and the user's mouse; afterwards the
// windows that live beside the main window (reminders) go with the test.
#include "common/window.h"
#include "desktop/WaylandDesktop.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/mainwindowhooks.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/EventPump.h"
#include "support/FreshProgram.h"
#include "support/RecordingMessageService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

class WaylandProgram : public ::testing::Test {
protected:
    // A window as the desktop has it once the desktop has stopped moving and sizing it (300 ms
    // alike); no window: no pid.
    static View settled(const std::function<View()>& view)
    {
        View last;
        QElapsedTimer still;
        pumpUntil(
            [&] {
                const View now = view();
                if (!now.pid || now.content != last.content || !still.isValid()) {
                    last = now;
                    still.start();
                    return false;
                }
                return still.hasExpired(300);
            },
            kWaitMs);
        return last;
    }
    void SetUp() override
    {
        // Natively, or as an X11 program on the desktop's X server (KOB_WAYLAND_XWAYLAND=1).
        ASSERT_TRUE(f_OnWaylandDesktop()) << "not on Wayland";
        installMainWindowHooks();
        s_FreshProgramForTests();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QFile::remove(registryFilePath());
        setProcessEndHook([](int) {});
        ASSERT_TRUE(mouse.start()) << "no virtual pointer";
    }
    void TearDown() override
    {
        // Each reminder closed on its own, as the user closes them; the list goes with its last.
        for (frmReminder* r : frmReminder::f_OpenReminders())
            r->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->property(kStaysInViewProperty).toBool())
                w->close();
        flushDeferredDeletes();
        s_FreshProgramForTests();
        setProcessEndHook(nullptr);
    }

    // Keys as wtype takes them, to whatever has the keyboard. The program's events go on
    // meanwhile: a program that the keys reach must answer the compositor.
    static bool type(const QStringList& keys)
    {
        // Each wtype makes a new keyboard, whose first key a client may take before its keymap:
        // a shift first.
        QProcess wtype;
        wtype.start(QStringLiteral("wtype"), QStringList{QStringLiteral("-k"), QStringLiteral("Shift_L"), QStringLiteral("-s"),
                                                         QStringLiteral("100")} + keys);
        return wtype.waitForStarted(5000) && pumpUntil([&] { return wtype.state() == QProcess::NotRunning; }, kWaitMs) &&
               wtype.exitCode() == 0;
    }

    Mouse mouse;
    RecordingMessageService boxes;
};
