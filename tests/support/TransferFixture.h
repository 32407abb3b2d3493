/*
 * SetUp points the data path at a new temporary folder, resets the download buffer and flags, and
 * builds an engine whose fake channels it keeps a raw pointer to. TearDown destroys the engine
 * before resetting the buffer and flags again. logEntries reads inet.log back as plain entry
 * texts.
 */
#pragma once
// A fresh transfer queue and engine for each test, with fake channels and a fake window,
// the transfer log switched on in a private data folder.
#include "common/cp1252.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "support/FakeTransferChannels.h"
#include "support/FakeTransferUi.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir.isValid());
        g_DataPath = dataDir.path() + QStringLiteral("/");
        g_InetLog = true;
        g_HtmlLog = false;
        g_UserCancel = false;
        g_Closing = false;
        g_DLbuffer.resetForTests();
        engine = std::make_unique<TransferEngine>();
        auto ch = std::make_unique<FakeTransferChannels>();
        // The raw pointer is taken before ownership moves to the engine and stays valid only while
        // the engine lives.
        channels = ch.get();
        engine->setChannels(std::move(ch));
        engine->setUi(&ui);
    }
    void TearDown() override
    {
        // The engine goes first, so it never sees a buffer that has already been reset.
        engine.reset();
        g_DLbuffer.resetForTests();
        g_InetLog = false;
        g_HtmlLog = false;
        g_UserCancel = false;
        g_Closing = false;
    }

    // The transfer-log entries written so far, without time stamp and busy count.
    QStringList logEntries() const
    {
        QFile f(g_DataPath + QStringLiteral("inet.log"));
        // With no log file yet, the result is an empty list.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString all = cp1252::decode(f.readAll());
        // Matches a stamp of two-digit groups at the start or after a CRLF, then lazily captures
        // the text up to " busy=<digits>" just before the next CRLF. DotMatchesEverything lets one
        // entry span several lines.
        static const QRegularExpression entry(
            QStringLiteral("(?:^|\\r\\n)\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d (.*?) busy=\\d+(?=\\r\\n)"),
            QRegularExpression::DotMatchesEverythingOption);
        QStringList out;
        for (auto it = entry.globalMatch(all); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }
    // After this call, logEntries returns nothing until the engine writes again.
    void clearLog() const { QFile::remove(g_DataPath + QStringLiteral("inet.log")); }

    QTemporaryDir dataDir;
    FakeTransferUi ui;
    std::unique_ptr<TransferEngine> engine;
    FakeTransferChannels* channels = nullptr;
};
