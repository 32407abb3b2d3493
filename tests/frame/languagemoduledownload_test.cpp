// The language module's online check through the real transfer engine and its channels.
#include "support/FileBytes.h"
#include "support/ChannelPoolFixture.h"

#include "common/files.h"
#include "core/htmlkeys.h"
#include "frame/languagemoduledownload.h"

namespace {

// Fixture on top of the channel pool and its loopback server. Each test starts with the language
// module check marked as due, and the flag is cleared again before the pool is torn down, so no
// later test inherits a pending check.
class LanguageModuleDownload : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        g_SMCheckPending = true;
    }
    void TearDown() override
    {
        g_SMCheckPending = false;
        ChannelPoolFixture::TearDown();
    }
    // Key 2 of the installed module, moved onto the server.
    const QByteArray modulePath = rebased("www.kobrinta.invalid/lang/kobsm4.lng");
};

} // namespace

TEST_F(LanguageModuleDownload, AlreadyCheckedAsksNothing)
{
    g_SMCheckPending = false;
    // A newer module is offered on purpose, so only the cleared flag can explain why no request is
    // made and the version stays 7.
    server.setDefault(LoopbackResponse::ok(cp1252::encode(moduleText(8))));
    EXPECT_EQ(f_UpdateLanguageModul(), -1);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(g_SMVersion, 7);
}

TEST_F(LanguageModuleDownload, SameVersionLeavesTheFileAsItIs)
{
    const QByteArray before = readBytes(g_SMFile);
    // Same number, other contents: still not newer.
    server.script(modulePath, {LoopbackResponse::ok(cp1252::encode(moduleText(7) + QStringLiteral("\r\n")))});
    // Result 0 means the server was asked but its module is not newer. The check is then cleared,
    // so the second call returns -1 without a second request.
    EXPECT_EQ(f_UpdateLanguageModul(), 0);
    EXPECT_EQ(server.requestsFor(modulePath).size(), 1);
    EXPECT_EQ(readBytes(g_SMFile), before);
    EXPECT_EQ(g_SMVersion, 7);
    EXPECT_FALSE(g_SMCheckPending);
    EXPECT_EQ(f_UpdateLanguageModul(), -1);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(LanguageModuleDownload, NewerVersionIsInstalledAndRead)
{
    QString source = channelTestModuleSource(9);
    // Changing key 12 makes the new module tell apart from the installed one. This proves it was
    // written and also read back, not just saved.
    source.replace(QStringLiteral("12=26^appKob-1"), QStringLiteral("12=26^appKob-2"));
    SMWriterOptions options;
    // Rebasing points the module's own addresses at the loopback server, the same way modulePath
    // was built.
    options.rebaseUrl = server.url(QString());
    const QString newer = f_BuildSMFromSource(source, options);
    ASSERT_FALSE(newer.isEmpty());
    server.script(modulePath, {LoopbackResponse::ok(cp1252::encode(newer))});
    EXPECT_EQ(f_UpdateLanguageModul(), 1);
    EXPECT_EQ(readBytes(g_SMFile), cp1252::encode(newer));
    EXPECT_EQ(g_SMVersion, 9);
    EXPECT_EQ(f_GetHTMLkeyResult(12, QString()), QStringLiteral("appKob-2"));
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
}

TEST_F(LanguageModuleDownload, FailuresKeepTheModuleInUse)
{
    const QByteArray before = readBytes(g_SMFile);
    QByteArray damaged = cp1252::encode(moduleText(8));
    // Overwrites one byte ten places after the body marker. The text still parses, but its check
    // sum no longer matches.
    damaged[damaged.indexOf("[body]") + 10] = 'Z';
    struct Case {
        const char* what;
        LoopbackResponse answer;
    };
    const Case cases[] = {
        {"empty page", LoopbackResponse::ok("")},
        {"no sm_version", LoopbackResponse::ok("<html>Wartungsarbeiten</html>")},
        {"sm_version 0", LoopbackResponse::ok(cp1252::encode(moduleText(0)))},
        {"bad check sum", LoopbackResponse::ok(damaged)},
        {"not found", LoopbackResponse::withStatus(404, "not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the requests and scripts of the previous case, so each case counts only its own
        // single request.
        server.reset();
        server.script(modulePath, {c.answer});
        // Set again for every case, so each call runs the check instead of returning -1.
        g_SMCheckPending = true;
        // Result 2 in every case: the file, the version 7 and key 12 of the installed module stay
        // in force, and no ".neu" file is left beside it.
        EXPECT_EQ(f_UpdateLanguageModul(), 2);
        EXPECT_EQ(server.requestsFor(modulePath).size(), 1);
        EXPECT_EQ(readBytes(g_SMFile), before);
        EXPECT_EQ(g_SMVersion, 7);
        EXPECT_EQ(f_GetHTMLkeyResult(12, QString()), QStringLiteral("appKob-1"));
        EXPECT_FALSE(f_FileExists(g_SMFile + QStringLiteral(".neu")));
    }
}
