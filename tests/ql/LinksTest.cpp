/*
 * Checks the address getters of the program view against records built in place. A record whose
 * affiliate column holds the reseller value has its home and buy addresses rebuilt from its vendor
 * and product ids and its download address extended by the form of the stored one; other records
 * keep what is stored. Every address longer than 2083 bytes is refused, and buttonAddress accepts
 * only web addresses of more than 10 characters. Refusals print to stdout and go to the status
 * line, which the tests capture through StatusCapture to compare or count.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "ql/subwindow/TreeViewerSofts.h"

using namespace ql::subwindow::TreeViewerSofts;
using ql::Column;
using ql::Record;
using namespace qltest;

namespace {

// The three expected strings are compared with getHomeUrl, getBuyUrl and getDownloadUrl of the
// record.
struct LinkCase {
    const char* what;
    Record record;
    std::string home, buy, download;  // "" means empty; "<stored>" forms are spelled out
};

// Read from the configuration at each test, so the expected reseller addresses follow whatever id
// it returns.
std::string affiliate() { return ql::config::Config::getAffiliateId(); }

}  // namespace

class Links : public testing::Test {
protected:
    // Runs once before the suite's tests, so all of them read configuration from a fresh folder
    // named for this process.
    static void SetUpTestSuite() { freshAppData("links"); }
};

TEST_F(Links, ResellerTable) {
    const std::string a = affiliate();
    const std::string order = "https://order.reseller.example.net/softsell/nph-softsell.cgi?item=77-1&affiliate=" + a;
    const std::string visitor =
        "http://www.reseller.example.net/softsell/visitor.cgi?affiliate=" + a + "&action=site&vendor=77";
    Record stored = {{Column::HomeUrl, "http://h.example.com/"},
                     {Column::BuyUrl, "https://b.example.com/"},
                     {Column::VendorId, "77"},
                     {Column::ProductId, "77-1"}};
    // Copies the base record and sets the given columns, so each case differs from it only where
    // it says.
    auto with = [&](std::initializer_list<std::pair<Column, std::string>> extra) {
        Record r = stored;
        for (const auto& kv : extra) r.set(kv.first, kv.second);
        return r;
    };
    // The cases show the rules: the affiliate must match exactly ("RegNow" does not) and a product
    // id must be set, or stored addresses stay. When they hold, home becomes the visitor address
    // with vendor=77 and buy the order address with item=77-1. A download without the reseller
    // marker is kept; a trialware address gets "?item=…&affiliate=…", a platformID one gets
    // "&productID=…&affiliateID=…". Trialware is tried first, so an address of both forms ends
    // with a second '?'. An empty download stays empty.
    const std::vector<LinkCase> cases = {
        {"not a reseller record", with({{Column::DownloadUrl, "http://d.example.com/regnow/x.exe"}}),
         "http://h.example.com/", "https://b.example.com/", "http://d.example.com/regnow/x.exe"},
        {"affiliate in another case",
         with({{Column::Affiliate, "RegNow"}, {Column::DownloadUrl, "http://d.example.com/trialware/x"}}),
         "http://h.example.com/", "https://b.example.com/", "http://d.example.com/trialware/x"},
        {"empty product id",
         with({{Column::Affiliate, "regnow"},
               {Column::ProductId, ""},
               {Column::DownloadUrl, "http://d.example.com/regnow/trialware/x"}}),
         "http://h.example.com/", "https://b.example.com/", "http://d.example.com/regnow/trialware/x"},
        {"download without regnow",
         with({{Column::Affiliate, "regnow"}, {Column::DownloadUrl, "http://d.example.com/trialware/x.exe"}}), visitor,
         order, "http://d.example.com/trialware/x.exe"},
        {"trialware form",
         with({{Column::Affiliate, "regnow"}, {Column::DownloadUrl, "http://regnow.example.net/trialware/x.exe"}}),
         visitor, order, "http://regnow.example.net/trialware/x.exe?item=77-1&affiliate=" + a},
        {"platform form",
         with({{Column::Affiliate, "regnow"}, {Column::DownloadUrl, "http://d.example.net/get?platformID=regnow"}}),
         visitor, order, "http://d.example.net/get?platformID=regnow&productID=77-1&affiliateID=" + a},
        {"both forms: the first wins",
         with({{Column::Affiliate, "regnow"},
               {Column::DownloadUrl, "http://d.example.net/trialware/get?platformID=regnow"}}),
         visitor, order, "http://d.example.net/trialware/get?platformID=regnow?item=77-1&affiliate=" + a},
        {"empty download", with({{Column::Affiliate, "regnow"}}), visitor, order, ""},
    };
    // Three separate checks, so one case reports every getter that differs.
    for (const auto& c : cases) {
        EXPECT_EQ(getHomeUrl(c.record), c.home) << c.what;
        EXPECT_EQ(getBuyUrl(c.record), c.buy) << c.what;
        EXPECT_EQ(getDownloadUrl(c.record), c.download) << c.what;
    }
    // Only the schemes are pinned: order addresses are https, visitor ones http; rfind at position
    // 0 is a starts-with test.
    EXPECT_EQ(regnowOrderUrl("5").rfind("https://", 0), 0u);
    EXPECT_EQ(regnowVisitorUrl("5").rfind("http://", 0), 0u);
}

// A reseller download address of no known form is reported and gives no
// address (the page test shows the page built without it).
TEST_F(Links, UnknownTrialFormIsLoggedAndEmpty) {
    // Built before stdout is captured and alive to the end, so the one message reaches both:
    // stdout with a trailing newline, the status line without.
    StatusCapture status;
    testing::internal::CaptureStdout();
    Record r = {{Column::Affiliate, "regnow"},
                {Column::VendorId, "1"},
                {Column::ProductId, "2"},
                {Column::DownloadUrl, "http://d.example.net/regnow/odd.exe"}};
    // The address holds the reseller marker but neither known form, so no download is given.
    EXPECT_EQ(getDownloadUrl(r), "");
    std::string out = testing::internal::GetCapturedStdout();
    const std::string expected =
        "error: http://d.example.net/regnow/odd.exe regnowTrialUrl encounter wrong downloadUrl";
    EXPECT_EQ(out, expected + "\n");
    ASSERT_EQ(status.lines.size(), 1u);
    EXPECT_EQ(status.lines[0], expected);
}

// Identifiers from the catalog are one query value each, whatever they hold.
TEST_F(Links, ResellerIdentifiersAreEncoded) {
    const std::string a = affiliate();
    Record r = {{Column::Affiliate, "regnow"},
                {Column::VendorId, "7&action=evil"},
                {Column::ProductId, "7-1&affiliate=x y/é"},
                {Column::DownloadUrl, "http://d.example.net/get?platformID=regnow"}};
    // Each identifier is percent-encoded as one query value: '&', '=', ' ', '/' and the two UTF-8
    // bytes of 'é' become %26, %3D, %20, %2F and %C3%A9, so "7&action=evil" adds no parameter of
    // its own.
    EXPECT_EQ(getBuyUrl(r),
              "https://order.reseller.example.net/softsell/"
              "nph-softsell.cgi?item=7-1%26affiliate%3Dx%20y%2F%C3%A9&affiliate=" +
                  a);
    EXPECT_EQ(getHomeUrl(r), "http://www.reseller.example.net/softsell/visitor.cgi?affiliate=" + a +
                                 "&action=site&vendor=7%26action%3Devil");
    EXPECT_EQ(getDownloadUrl(r),
              "http://d.example.net/get?platformID=regnow&productID=7-1%26affiliate%3Dx%20y%2F%C3%A9&affiliateID=" + a);
    // Letters, digits and "-._~" pass through unencoded.
    EXPECT_EQ(ql::config::urlEncode("AZaz09-._~"), "AZaz09-._~");
}

// An address longer than the browser opens is no address (cut short it would
// be a wrong one); so is a reseller address its identifiers make that long.
TEST_F(Links, OverlongAddressesAreNotUsed) {
    StatusCapture status;
    testing::internal::CaptureStdout();
    const std::string site = "http://a.example/";
    // The site prefix is filled to exactly 2083 bytes, the longest accepted; over is 2084.
    const std::string longest = site + std::string(2083 - site.size(), 'a');
    const std::string over = longest + "a";
    const Record fits = {{Column::HomeUrl, longest},
                         {Column::BuyUrl, longest},
                         {Column::DownloadUrl, longest},
                         {Column::ScreenUrl, longest}};
    const Record overlong = {
        {Column::HomeUrl, over}, {Column::BuyUrl, over}, {Column::DownloadUrl, over}, {Column::ScreenUrl, over}};
    const Record reseller = {{Column::Affiliate, "regnow"},
                             {Column::VendorId, std::string(1000, '/')},
                             {Column::ProductId, std::string(3000, 'p')},
                             {Column::DownloadUrl, "http://d.example.net/get?platformID=regnow"}};
    for (auto get : {getHomeUrl, getBuyUrl, getDownloadUrl, getScreenUrl}) {
        EXPECT_EQ(get(fits), longest);
        EXPECT_EQ(get(overlong), "");
    }
    // 1000 slashes encode to 3000 bytes and the product id alone is 3000, so each rebuilt address
    // passes 2083.
    EXPECT_EQ(getHomeUrl(reseller), "");  // each '/' encoded as three bytes
    EXPECT_EQ(getBuyUrl(reseller), "");
    EXPECT_EQ(getDownloadUrl(reseller), "");
    testing::internal::GetCapturedStdout();
    // Seven refusals: four from the overlong record and three from the reseller one; the first
    // starts with the home getter's message and the head of the address.
    ASSERT_EQ(status.lines.size(), 7u);
    EXPECT_EQ(status.lines[0].rfind("error: homeUrl is longer than 2083 bytes, not used: http://a.example/aaa", 0), 0u)
        << status.lines[0];
}

// What a button opens: a web address of more than 10 characters, its bytes
// that are not UTF-8 made U+FFFD as in the page's link (the system takes
// UTF-16, which such bytes cannot be made).
TEST_F(Links, ButtonAddresses) {
    StatusCapture status;
    testing::internal::CaptureStdout();
    const std::string replacement = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"http://a.example/x", "http://a.example/x"},
        {"http://a.e", ""},  // 10 characters
        {"javascript:alert(1)", ""},
        {"", ""},
        {"http://dl.example.com/clip\xFF.exe", "http://dl.example.com/clip" + replacement + ".exe"},
        {"https://\xC0\xAF.example.com/", "https://" + replacement + replacement + ".example.com/"},
    };
    std::vector<std::string> given;
    for (const auto& c : cases) given.push_back(buttonAddress(c.first));
    testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < given.size(); ++i) EXPECT_EQ(given[i], cases[i].second) << cases[i].first;
    // Of the three refused inputs only the script address is reported; the empty and the too-short
    // ones pass silently.
    EXPECT_EQ(status.lines.size(), 1u) << "the address that is not a web one is told";
}
