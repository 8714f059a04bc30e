// The application's settings and the catalog site's addresses.
//
// The configuration file (key=value lines of the preference store) is loaded
// when the main window is built and written back at exit; one key is defined,
// "lastSelected". Every address opened on the catalog site carries the
// tracking query built here: the title, a fixed suffix, the age of the
// configuration file in days and a tag naming what opened it.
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

class Config : public Object {
public:
    // Creates the store on the configuration file and loads it.
    Config();

    virtual std::string getString(const std::string& key);
    virtual void setValue(const std::string& key, const std::string& value);
    // The "lastSelected" path split at " | ", or nothing when it is empty.
    virtual std::optional<std::vector<std::string>> getLastSelected();
    virtual void setLastSelected(const std::string& value);
    // Input-output failures are ignored: a missing file leaves the store empty.
    virtual void load();
    // Creates the data folder when missing; failures are ignored.
    virtual void save();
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
    virtual std::string getSiteUrl();
    virtual std::string getAffiliateId();
    // The start page with every "info-url" replaced by the tracking text.
    virtual std::string getInfoPage();

    static std::string getProgramName() { return "Quillory"; }
    // The application-data folder + \Quillory\Quillory\ (with a trailing separator).
    static std::string getDataFolder();
    static std::string getConfigPath();

    // Whole days from `created` to `now` (seconds, both UTC), truncated toward zero.
    static int64_t daysBetween(int64_t created, int64_t now);

    // The configuration of this process; null until one is set. One per
    // process is right, as there is one configuration file: the main window
    // sets the one it loads (tests and tools their own), and whichever is the
    // instance when the program ends is saved to the file. Actions, the page
    // builder and the About dialog are reached by the toolkit, which cannot
    // hand them a configuration: they read it here.
    static const Ref<Config>& instance();
    static void setInstance(Ref<Config> config);
    // The instance, made (and its file loaded) first when there is none: the
    // page builder and the About dialog also run without a main window.
    static Ref<Config> loadedInstance();

    // How addresses reach the user's default browser; installed by the main
    // window. Only http and https addresses are handed to it.
    static void setBrowserOpener(std::function<void(const std::string&)> opener);
    static void openInDefaultBrowser(const std::string& url);

private:
    // Where the instance and its preference store are kept.
    static Ref<Config>& slot();
    static Ref<kitx::ui::preference::PreferenceStore>& store();
};

// True for an http or https address (the only kind the application opens).
bool isWebAddress(const std::string& url);

// Text made one query value: every byte but letters, digits and "-._~"
// percent-encoded, so a '&' or '=' in it cannot start another parameter.
std::string urlEncode(const std::string& text);

// Every occurrence of `from` in text replaced by `to`, left to right.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace ql::config
