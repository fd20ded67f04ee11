// The module's English texts: the option texts of the settings tab are looked up by their text id.
#include "DvxTestSupport.h"

#include <QTranslator>

TEST(DvxTexts, OptionTextFollowsTheProgramLanguageByItsTextId) {
    dbtest::SettingsRoot root;
    dbtest::ensureApp();
    TFrmDVX_Datenmodul dm;
    EXPECT_EQ(dm.ConfigText(QStringLiteral("service_date")), "Servicedatum");
    QTranslator english;
    ASSERT_TRUE(english.load(QCoreApplication::applicationDirPath() + "/translations/dvx_en.qm"));
    QCoreApplication::installTranslator(&english);
    EXPECT_EQ(dm.ConfigText(QStringLiteral("service_date")), "Service date");
    EXPECT_EQ(dm.ConfigText(QStringLiteral("no_such_id")), "");
    QCoreApplication::removeTranslator(&english);
}
