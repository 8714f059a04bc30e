#include <gtest/gtest.h>

#include "Fixture.h"
#include "ql/texts/HiddenTexts.h"

using ql::config::Config;
using namespace qltest;

namespace {
int count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) ++n;
    return n;
}
}  // namespace

TEST(Config, FirstStartWithoutFileCountsZeroDaysAndSavingCreatesIt) {
    freshAppData("config-first");
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::u8path(Config::getConfigPath())));
    auto config = kit::kithelper::make<Config>();
    EXPECT_EQ(config->getDays(), 0);
    EXPECT_EQ(config->getTrackingText(), "Best_Quillory" + ql::texts::trackingSuffix() + "&days=0");
    EXPECT_EQ(config->getTrackingQuery("HomeAction"), "?" + config->getTrackingText() + "&HomeAction");
    EXPECT_FALSE(config->getLastSelected().has_value());
    config->save();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(Config::getConfigPath())));
    EXPECT_EQ(config->getDays(), 0);  // created a moment ago
}

TEST(Config, DayCountTruncates) {
    const int64_t hour = 3600;
    EXPECT_EQ(Config::daysBetween(0, 36 * hour), 1);
    EXPECT_EQ(Config::daysBetween(0, 5 * 60), 0);
    EXPECT_EQ(Config::daysBetween(0, 48 * hour), 2);
    EXPECT_EQ(Config::daysBetween(36 * hour, 0), -1);  // toward zero
}

TEST(Config, FileRoundTripKeepsExtraKeys) {
    freshAppData("config-keys");
    std::filesystem::create_directories(std::filesystem::u8path(Config::getDataFolder()));
    {
        std::ofstream f(std::filesystem::u8path(Config::getConfigPath()), std::ios::binary);
        f << "lastSelected=Audio & Music | Players | Kate's Jukebox\nwindow.x=12\n";
    }
    auto config = kit::kithelper::make<Config>();
    auto names = config->getLastSelected();
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, (std::vector<std::string>{"Audio & Music", "Players", "Kate's Jukebox"}));
    config->setLastSelected("Games");
    config->save();
    auto again = kit::kithelper::make<Config>();
    EXPECT_EQ(again->getString("window.x"), "12");
    EXPECT_EQ(again->getString("lastSelected"), "Games");
}

TEST(Config, SiteTextsAndStartPage) {
    freshAppData("config-texts");
    auto config = kit::kithelper::make<Config>();
    EXPECT_EQ(config->getTitle(), "Best Quillory");
    EXPECT_EQ(config->getAffiliateId().size(), 5u);
    std::string site = config->getSiteUrl();
    EXPECT_TRUE(ql::config::isWebAddress(site));
    EXPECT_EQ(site.back(), '/');
    EXPECT_NE(site.find(".example."), std::string::npos);

    std::string raw = ql::texts::startPage();
    ASSERT_GE(count(raw, "info-url"), 2);
    std::string page = config->getInfoPage();
    EXPECT_EQ(count(page, "info-url"), 0);
    EXPECT_EQ(count(page, config->getTrackingText()), count(raw, "info-url"));
    EXPECT_EQ(Config::getConfigPath(), Config::getDataFolder() + "Quillory.config");
}

TEST(Config, OnlyWebAddressesReachTheBrowser) {
    freshAppData("config-open");
    StatusCapture status;
    std::vector<std::string> opened;
    auto config = kit::kithelper::make<Config>([&](const std::string& u) { opened.push_back(u); });
    config->openSite("AboutDialog");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], config->getSiteUrl() + "?" + config->getTrackingText() + "&AboutDialog");
    for (const char* bad : {"file:///C:/Windows/system32/calc.exe", "javascript:alert(1)", "http://", ""}) {
        config->openInDefaultBrowser(bad);
    }
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(status.lines.size(), 4u);
    config->openInDefaultBrowser("HTTPS://www.example.com/x");
    EXPECT_EQ(opened.size(), 2u);
}

TEST(AppData, SystemFolderAndOverride) {
    ql::config::setAppDataOverride("");
    const std::string system = ql::config::getAppDataFolder();
    EXPECT_FALSE(system.empty());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(system))) << system;
    ql::config::setAppDataOverride("elsewhere");
    EXPECT_EQ(ql::config::getAppDataFolder(), "elsewhere");
    const char sep = ql::config::pathSeparator();
    EXPECT_EQ(Config::getDataFolder(), std::string("elsewhere") + sep + "Quillory" + sep + "Quillory" + sep);
    ql::config::setAppDataOverride("");
}
