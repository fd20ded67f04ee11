// Opening the link adapter chosen in SET.INI, with the real link library over emulated adapters.
#include "DvxTestSupport.h"
#include "IniFile.h"
#include "emulated_adapter.h"

using dvxtest::DvxFixture;

TEST(DvxLink, ConnectLinkOpensTheAdapterChosenInSetIni) {
    DvxFixture f;
    linkemu::Bus bus;
    // No adapter at all.
    EXPECT_FALSE(f.dm->ConnectLink());
    EXPECT_EQ(f.ui.messages.last(), "Es konnte kein LINK gefunden werden!");

    bus.add({.proc_id = 0x1111000000000001ULL});
    bus.add({.proc_id = 0xF000000000000002ULL}); // above 2^63
    IniFile ini(f.dm->GetIniPath());
    const struct {
        const char* chosen; // [Link] current, null: no section
        bool opens;
        quint64 cpu;
    } cases[] = {{"123", false, 0},
                 {nullptr, true, 0x1111000000000001ULL},
                 {"0", true, 0x1111000000000001ULL},
                 {"17293822569102704642", true, 0xF000000000000002ULL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "none");
        f.dm->VKX_Link->CloseLink();
        f.ui.messages.clear();
        if (c.chosen)
            ini.writeString(QStringLiteral("Link"), QStringLiteral("current"), QString::fromLatin1(c.chosen));
        else
            ini.deleteKey(QStringLiteral("Link"), QStringLiteral("current"));
        EXPECT_EQ(f.dm->ConnectLink(), c.opens);
        EXPECT_EQ(f.dm->VKX_Link->Connected(), c.opens);
        if (c.opens) {
            EXPECT_EQ(f.dm->VKX_Link->CpuNumber(), c.cpu);
            EXPECT_TRUE(f.ui.messages.isEmpty());
            // An open adapter stays; asking again changes nothing.
            EXPECT_TRUE(f.dm->ConnectLink());
            EXPECT_EQ(f.dm->VKX_Link->CpuNumber(), c.cpu);
        } else {
            EXPECT_EQ(f.ui.messages,
                      QStringList({"Es konnte kein LINK verbunden werden. Bitte überprüfen sie die "
                                   "Einstellungen."}));
        }
    }
    // The connections belong to the link.
    EXPECT_EQ(f.dm->VKX_Link->IRCom(), f.dm->VKX_COM_IR);
    EXPECT_EQ(f.dm->VKX_Link->BTCom(), f.dm->VKX_COM_BT);
    // Without a connected device the configuration is neither read nor written.
    EXPECT_FALSE(f.dm->OpenConfig(QStringLiteral("users")));
    EXPECT_FALSE(f.dm->SaveConfig());
    f.dm->VKX_Link->CloseLink();
}
