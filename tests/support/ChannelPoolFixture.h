/*
 * Builds on TransferFixture by replacing the engine's channels with a real HTTPChannelPool. SetUp
 * needs the base setup first so the server has a port. It saves every network global it changes,
 * then writes and reads the module and clears the log. TearDown runs the base teardown and pending
 * deletes first, then restores each saved global. Tests reach the HTTP pool through pool, which
 * stays owned by the engine.
 */
#pragma once
// The transfer engine with its real HTTP channels against the loopback test server: a language
// module whose API, discount-search and module addresses all point at that server, the
// Shopping host moved there too, the transfer log on in a private data folder.
#include "common/cp1252.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsHTMLKeyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globals.h"
#include "core/languagemodule.h"
#include "core/languagemodulewriter.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "support/EventPump.h"
#include "support/LoopbackServer.h"
#include "support/TransferFixture.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/requests.h"

#include <QFile>

// Sources of test modules; "%1" is the value of sm_version.
inline QString channelTestModuleSource(qint32 smVersion)
{
    // The addresses stay absolute here; moduleText moves each of them under the loopback server,
    // so the same source serves every test.
    return QStringLiteral(
               "sm_version=%1\n"
               "program_version=<major>4</major><minor>1</minor><revision>0</revision>\n"
               "[body]\n"
               "currency_list=3,Euro,EUR,&euro;,EUR,EUR,1,77\n"
               "country_list=1,Deutschland,DE,eu\n"
               "siteid_list=US,0,eBay USA,US,https://www.ebay.com,3,false,EBAY-US ~ "
               "Germany,77,eBay Deutschland,DE,https://www.ebay.de,3,true,EBAY-DE\n"
               "2=26^https://www.kobrinta.invalid/lang/kobsm4.lng\n"
               "11=26^devKob\n"
               "12=26^appKob-1\n"
               "15=26^certKob\n"
               "16=26^https://api.ebay.com/ws/api.dll\n"
               "18=26^Tok&en<1>\n"
               "19=26^https://svcs.ebay.com/services/search/FindingService/v1\n"
               "21=26^https://www.kobrinta.invalid/promo.php\n")
        .arg(smVersion);
}

class ChannelPoolFixture : public TransferFixture {
protected:
    static constexpr int kWaitMs = 30000;

    void SetUp() override
    {
        TransferFixture::SetUp();
        // A port of zero leaves no address to rebase the module onto, so the fixture stops before
        // touching any global.
        ASSERT_NE(server.port(), 0);
        // Saved before any of them is overwritten below; TearDown writes each one back.
        m_saved = {g_InetTimeout, g_MaxRetries, g_UseProxy, g_ProxyServer, g_ProxyPort, g_ProxyType, g_ProxyAuth,
                   g_ProxyUsername, g_ProxyPW, g_VersionString, g_SMFile};
        g_InetTimeout = 30;
        g_MaxRetries = 3;
        g_UseProxy = false;
        g_VersionString = QStringLiteral("4.1.0");
        // The raw pointer is taken before ownership moves into the engine; it stays usable for as
        // long as the engine holds the pool.
        auto p = std::make_unique<HTTPChannelPool>();
        pool = p.get();
        engine->setChannels(std::move(p));
        // Cleared because the engine no longer uses the base fixture's channels; tests go through
        // pool instead.
        channels = nullptr;
        // A static setting, so it outlives the test; TearDown sets it back.
        HTTPChannelPool::setShoppingBaseURL(server.url(QString()));
        // The module file lies in the fixture's private data folder, where installModule writes
        // it.
        g_SMFile = g_DataPath + QStringLiteral("kobsm4.lng");
        installModule(7);
        // Cleared after reading the module, so tests see only the log of their own transfers.
        clearLog();
    }

    void TearDown() override
    {
        if (!g_DLbuffer.released())
            g_DLbuffer->Clear();
        TransferFixture::TearDown();
        // Objects queued for deferred deletion go before the globals they may read are restored.
        flushDeferredDeletes();
        // Undoes any fixed time a test has set.
        Clock::clearFixed();
        g_InetTimeout = m_saved.inetTimeout;
        g_MaxRetries = m_saved.maxRetries;
        g_UseProxy = m_saved.useProxy;
        g_ProxyServer = m_saved.proxyServer;
        g_ProxyPort = m_saved.proxyPort;
        g_ProxyType = m_saved.proxyType;
        g_ProxyAuth = m_saved.proxyAuth;
        g_ProxyUsername = m_saved.proxyUser;
        g_ProxyPW = m_saved.proxyPW;
        g_VersionString = m_saved.version;
        g_SMFile = m_saved.smFile;
        // Not saved in SetUp, so a fixed default is written back instead of the value found.
        HTTPChannelPool::setShoppingBaseURL(QStringLiteral("http://open.api.ebay.com"));
    }

    // The module text for the test source with every address moved onto the loopback server.
    QString moduleText(qint32 smVersion) const
    {
        SMWriterOptions options;
        options.rebaseUrl = server.url(QString());
        QString error;
        const QString text = f_BuildSMFromSource(channelTestModuleSource(smVersion), options, &error);
        // EXPECT rather than ASSERT because this function returns a value; an empty text then
        // fails in installModule's read.
        EXPECT_FALSE(text.isEmpty()) << error.toStdString();
        return text;
    }

    // Writes the module in Windows-1252, empties the four pools and reads it back in. The pools
    // are reset first so a module installed earlier leaves no entries behind. Tests may call this
    // again with another version.
    void installModule(qint32 smVersion)
    {
        QFile f(g_SMFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp1252::encode(moduleText(smVersion)));
        f.close();
        g_HTMLKeyPool->Reset();
        (*g_CurrencyPool).Reset();
        (*g_CountryPool).Reset();
        (*g_SiteIDPool).Reset();
        ASSERT_TRUE(f_ReadSM());
    }

    // The server path of an address of the module ("https://host/p" moved under the server).
    static QByteArray rebased(const char* hostAndPath) { return QByteArray("/") + hostAndPath; }

    LoopbackServer server;
    HTTPChannelPool* pool = nullptr;

private:
    // One member per global, in the same order as the brace list in SetUp: aggregate
    // initialization is positional, so the two orders must match.
    struct Saved {
        qint32 inetTimeout;
        int maxRetries;
        bool useProxy;
        QString proxyServer;
        QString proxyPort;
        qint32 proxyType;
        bool proxyAuth;
        QString proxyUser;
        QString proxyPW;
        QString version;
        QString smFile;
    } m_saved{};
};
