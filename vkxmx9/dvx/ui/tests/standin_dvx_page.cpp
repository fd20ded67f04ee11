// The DVX page over the link stand-in (the real link library replaced through the library path), as a user
// tries it without hardware: started by tests/dvx_sim/with_standin.py, which runs the device simulator behind
// the stand-in's infrared channel. The parametrisation file comes from a local HTTPS service.
#include "DvxTestSupport.h"
#include "TFrm_BasePageControl.h"
#include "TVKX_ConnectButton.h"
#include "TlsTestServer.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTabWidget>

#include <cstdlib>

using dvxtest::DvxFixture;
using dvxtest::waitFor;

TEST(DvxPageOverTheLinkStandIn, InfraredConnectAndTheSettingsTab) {
    ASSERT_NE(std::getenv("MX9_LINK_STANDIN_IR"), nullptr) << "run through with_standin.py";
    DvxFixture f;
    QFile params(QStringLiteral(MX9_PARAM_FILES "/params_settings.msgpack"));
    ASSERT_TRUE(params.open(QIODevice::ReadOnly));
    tlstest::TlsServer web{true};
    ASSERT_TRUE(web.ok());
    web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 200, params.readAll());
    f.dm->SetCurrentDeviceType(100);
    TFrm_BasePageControl page(*f.dm, nullptr,
                              TVKX_RestSettings{web.origin() + QStringLiteral("/dvx/1.0"), web.authority()});
    page.resize(900, 650);
    page.show();
    page.buConnect->PopupOpening();
    QAction* connect = nullptr;
    for (QAction* a : page.buConnect->PopupMenu()->actions())
        if (a->text() == QStringLiteral("Verbinden IR"))
            connect = a;
    ASSERT_NE(connect, nullptr);
    connect->trigger();
    waitFor([&] { return page.buConnect->ConnectedState() == buCoIRConnect; });
    ASSERT_EQ(page.buConnect->ConnectedState(), buCoIRConnect);
    EXPECT_EQ(page.buConnect->Serial(), QStringLiteral("100/00077"));
    // The settings tab opens its frame over the connected device.
    page.pcMain->setCurrentWidget(page.tbsConfig);
    ASSERT_NE(page.activeFrame(), nullptr);
    EXPECT_EQ(page.activeFrame()->objectName(), QStringLiteral("Frm_DVXConfig"));
    connect = nullptr;
    page.buConnect->PopupOpening();
    for (QAction* a : page.buConnect->PopupMenu()->actions())
        if (a->text() == QStringLiteral("Verbindung trennen"))
            a->trigger();
    EXPECT_EQ(page.buConnect->ConnectedState(), buCoNotConnected);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
