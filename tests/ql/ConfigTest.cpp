#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "Fixture.h"
#include "ql/config/AppData.h"
#include "ql/texts/HiddenTexts.h"
#include "support/Deadlocks.h"
#include "support/FileLinks.h"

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

// A configuration file made days ago counts those days, whole: the age is
// now less the file's creation time, never the other way round. Under Wine a
// file's creation time is the host file's last change, which can be set back;
// a native file system keeps a creation time no call sets.
TEST(Config, AFileMadeDaysAgoCountsThoseDays) {
    freshAppData("config-days");
    auto config = kit::kithelper::make<Config>();
    config->save();
    const auto file = std::filesystem::u8path(Config::getConfigPath());
    const auto made = ql::config::fileCreationTime(Config::getConfigPath());
    ASSERT_TRUE(made);
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(3 * 24 + 1));
    const auto aged = ql::config::fileCreationTime(Config::getConfigPath());
    ASSERT_TRUE(aged);
#ifdef _WIN32
    ASSERT_LE(*aged, *made - (3 * 24 + 1) * 3600 + 60) << "the creation time did not move back";
#endif
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t days = (now - *aged) / 86400;
    EXPECT_EQ(config->getDays(), days);
#ifdef _WIN32
    EXPECT_EQ(config->getDays(), 3);
#endif
    EXPECT_GE(config->getDays(), 0);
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

namespace {

std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The configuration made and loaded on a thread of its own. A load still
// running after 10 s reads without end or waits for ever: it cannot be
// stopped, nor left to run, so the test program ends at once, saying why.
kit::kithelper::Ref<Config> loadedWithin(const std::string& what) {
    kit::kithelper::Ref<Config> config;
    qltest::endsOnItsThread("FAILED: " + what + ": the configuration was still being read after 10 s",
                            [&config] { config = kit::kithelper::make<Config>(); });
    return config;
}

}  // namespace

// A configuration file that is not key=value text (random bytes, a line that
// is no setting, a NUL) is said once, with its name, and none of it is used;
// at exit it is left as the user had it, not written back as junk.
TEST(Config, ADamagedFileIsToldOnceAndKeptAsItIs) {
    std::string random(2048, '\0');
    std::mt19937 bytes(80);
    for (char& c : random) c = static_cast<char>(bytes() & 0xFF);
    struct Case {
        const char* name;
        std::string text;
        std::string why;  // after the file's name
    };
    const std::vector<Case> cases = {
        {"random bytes", random, "is damaged (it is not UTF-8 text)"},
        {"a line that is no setting", "lastSelected=Games | Go\nwindow.x=12\nthe user's note\n",
         "is damaged (line 3 is no key=value line)"},
        {"a NUL", std::string("lastSelected=Games\0 | Go\n", 25), "is damaged (it is not UTF-8 text)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshAppData("config-damaged");
        std::filesystem::create_directories(std::filesystem::u8path(Config::getDataFolder()));
        const auto file = std::filesystem::u8path(Config::getConfigPath());
        std::ofstream(file, std::ios::binary) << c.text;
        StatusCapture status;
        testing::internal::CaptureStdout();
        auto config = kit::kithelper::make<Config>();
        const std::string told = "error: the configuration file " + Config::getConfigPath() + " " + c.why +
                                 "; it is left as it is and not used";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), told + "\n");
        EXPECT_EQ(status.lines, std::vector<std::string>{told});
        EXPECT_EQ(config->problem(), told.substr(7));
        EXPECT_EQ(config->getString("lastSelected"), "") << "a setting of a damaged file was used";
        config->save();
        EXPECT_EQ(fileBytes(file), c.text) << "the file was written back";
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++files;
        EXPECT_EQ(files, 1u) << "a file was left beside it";
        EXPECT_EQ(config->getDays(), 0) << "its age still counts";
    }
}

// Only a plain file is read, and only up to a size: a link to an endless
// device, a named pipe and a folder are told at once and left as they are;
// a file one byte over the limit is refused, one at the limit read.
TEST(Config, OnlyAPlainFileOfBoundedSizeIsRead) {
    // Lines of 16 bytes: "kNNNNNNNNNNNN=v" and a line break.
    const auto filled = [](size_t size) {
        std::string text;
        for (size_t i = 0; text.size() + 16 <= size; ++i) {
            char line[17];
            std::snprintf(line, sizeof line, "k%012zu=v\n", i);
            text += line;
        }
        text.append(size - text.size(), '#');
        return text;
    };
#ifdef _WIN32
    const std::filesystem::path zero = "Z:/dev/zero";
#else
    const std::filesystem::path zero = "/dev/zero";
#endif
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> make;
        std::string why;  // after the file's name; empty when the file is read
    };
    const std::vector<Case> cases = {
        {"a link to an endless device", [&](const auto& at) { return qltest::makeLink(zero, at); },
#ifdef _WIN32
         "is a named pipe or a device, not a file"},
#else
         "is a named pipe, a socket or a device, not a file"},
#endif
        {"a named pipe", [](const auto& at) { return qltest::makePipe(at); },
#ifdef _WIN32
         "is a named pipe or a device, not a file"},
#else
         "is a named pipe, a socket or a device, not a file"},
#endif
        {"a folder", [](const auto& at) { return std::filesystem::create_directories(at); }, "is a folder, not a file"},
        {"a file over the limit",
         [&](const auto& at) { return !!(std::ofstream(at, std::ios::binary) << filled(Config::kMaxFileBytes + 1)); },
         "is larger than " + std::to_string(Config::kMaxFileBytes) + " bytes"},
        {"a file at the limit",
         [&](const auto& at) { return !!(std::ofstream(at, std::ios::binary) << filled(Config::kMaxFileBytes)); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken from the host: a link to a device is not the test's to delete.
        const struct Removed {
            std::filesystem::path folder;
            ~Removed() { qltest::removeTree(folder); }
        } removed{freshAppData("config-plain")};
        std::filesystem::create_directories(std::filesystem::u8path(Config::getDataFolder()));
        const auto file = std::filesystem::u8path(Config::getConfigPath());
        ASSERT_TRUE(c.make(file));
        testing::internal::CaptureStdout();
        auto config = loadedWithin(c.name);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.why.empty()) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(config->problem(), "");
            EXPECT_EQ(config->getString("k000000000000"), "v");
            continue;
        }
        const std::string told =
            "the configuration file " + Config::getConfigPath() + " " + c.why + "; it is left as it is and not used";
        EXPECT_EQ(out, "error: " + told + "\n");
        EXPECT_EQ(config->problem(), told);
        EXPECT_EQ(config->getString("k000000000000"), "");
        config->save();
        std::error_code ec;
        if (c.why.starts_with("is larger")) {
            EXPECT_EQ(fileBytes(file).size(), Config::kMaxFileBytes + 1) << "written back";
        } else {
            EXPECT_FALSE(std::filesystem::is_regular_file(file, ec)) << "replaced by a file";
        }
    }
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
