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
    // What the settings show: the known text, else the id in a readable form.
    const struct {
        const char* id;
        const char* shown;
    } cases[] = {{"service_date", "Service date"},
                 {"alarm_limit", "Alarm limit"},
                 {"Display", "Display"},
                 {"__gas__type_", "Gas type"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(dm.ConfigDisplayText(QString::fromLatin1(c.id)), QString::fromLatin1(c.shown)) << c.id;
    QCoreApplication::removeTranslator(&english);
}
