// The application's settings and the catalog site's addresses.
//
// The configuration file (key=value lines of the preference store) is loaded
// when the main window is built and written back when the window goes; one
// key is defined, "lastSelected". Every address opened on the catalog site
// carries the tracking query built here: the title, a fixed suffix, the age
// of the configuration file in days and a tag naming what opened it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kitx/ui/preference/PreferenceStore.h"

namespace ql::config {

using kit::kithelper::Object;
using kit::kithelper::Ref;

// Made by its owner (the main window, or a test or tool) and handed to the
// parts that need it when they are made; nothing finds it on its own.
class Config : public Object {
public:
    // How an address reaches the user's default browser; only http and
    // https addresses are handed to it.
    using BrowserOpener = std::function<void(const std::string&)>;

    // Creates the store on the configuration file and loads it. Without an
    // opener (tests and tools) no address is opened.
    explicit Config(BrowserOpener opener = {});

    virtual std::string getString(const std::string& key);
    virtual void setValue(const std::string& key, const std::string& value);
    // The "lastSelected" path split at " | ", or nothing when it is empty.
    virtual std::optional<std::vector<std::string>> getLastSelected();
    virtual void setLastSelected(const std::string& value);
    // Reads the configuration file when it is a plain file of at most
    // kMaxFileBytes that the store reads whole. A missing file leaves the
    // store empty; any other (a folder, a named pipe, a device, a file too
    // large or damaged) is told once, on the console, and leaves it empty too.
    virtual void load();
    // Creates the data folder when missing; failures are ignored. A file the
    // load did not take is the user's: it is left as it is, never replaced.
    virtual void save();
    // Why the configuration file was not taken ("the configuration file ...
    // is damaged ..."); empty when it was, or is absent.
    const std::string& problem() const { return problem_; }
    // The largest configuration file read: one setting is defined, and a
    // person's own lines fit many times over.
    static constexpr size_t kMaxFileBytes = 1 << 20;
    virtual std::string getTitle();
    // "?" + tracking text + "&" + tag.
    virtual std::string getTrackingQuery(const std::string& sourceTag);
    // Title + suffix + "&days=" + days, with every blank made "_".
    virtual std::string getTrackingText();
    // Whole days since the configuration file was created; 0 when it does
    // not exist yet (the first start).
    virtual int64_t getDays();
    // Opens the site with the tracking query in the user's default browser.
    virtual void openSite(const std::string& sourceTag);
    // Fixed texts of the program: the same for every configuration.
    static std::string getSiteUrl();
    static std::string getAffiliateId();
    // The start page with every "info-url" replaced by the tracking text.
    virtual std::string getInfoPage();

    static std::string getProgramName() { return "Quillory"; }
    // The application-data folder + \Quillory\Quillory\ (with a trailing separator).
    static std::string getDataFolder();
    static std::string getConfigPath();

    // Whole days from `created` to `now` (seconds, both UTC), truncated toward zero.
    static int64_t daysBetween(int64_t created, int64_t now);

    // Hands a web address to the opener; any other is logged and not opened.
    void openInDefaultBrowser(const std::string& url) const;

private:
    // Where the preference store is kept: one configuration file, one store.
    static Ref<kitx::ui::preference::PreferenceStore>& store();

    BrowserOpener opener_;
    std::string problem_;
};

// True for an http or https address (the only kind the application opens).
bool isWebAddress(const std::string& url);

// Text made one query value: every byte but letters, digits and "-._~"
// percent-encoded, so a '&' or '=' in it cannot start another parameter.
std::string urlEncode(const std::string& text);

// Every occurrence of `from` in text replaced by `to`, left to right.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace ql::config
