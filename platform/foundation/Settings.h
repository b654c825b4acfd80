#pragma once

#include <set>
#include <string>
#include <vector>

// Everything that varies per build or per device, in one place. Filled at
// launch from a settings file and the environment; tests set fields directly.
// No secret has a value here: the attribution token comes from outside.
struct Settings {
    // App build settings.
    // The name the system shows for the app (its bundle's display name).
    std::string appName = "Brindlow";
    std::string attributionToken;
    std::string productWebSite = "https://brindlow.app";
    std::string appStoreId = "1584320000";
    std::string supportEmail = "support@brindlow.app";
    // Where the update client says the current bundle is; empty means the
    // sample bundle kept with the sources.
    std::string bundleURL;
    // Where the device-identification client sends its visitor requests.
    std::string deviceIdentificationEndpoint = "https://identify.brindlow.app/v1/visitor";

    // The device.
    double screenWidth = 390;
    double screenHeight = 844;
    double screenScale = 3;
    std::string appearance = "light";
    // The screen's safe-area insets at its top and bottom edges (status bar
    // and home indicator), and the height of the software keyboard.
    double safeAreaInsetTop = 47;
    double safeAreaInsetBottom = 34;
    double keyboardHeight = 336;
    std::string osVersion = "16.0";
    bool supportsAlternateIcons = true;
    bool hasHaptics = true;
    bool hasGyroscope = true;
    // An iPad: action sheets are shown in popovers.
    bool isPad = false;
    // Whether the system's application object has the private icon setter.
    bool hasPrivateIconSetter = true;
    // Seconds from a store review request to the prompt's window appearing;
    // infinity ("never") when the system shows none (its yearly quota is used up).
    double storeReviewPromptDelay = 0.005;
    // Social services whose compose sheet the system offers ("facebook", "twitter").
    std::set<std::string> socialComposeServices = { "facebook", "twitter" };
    // The user's accessibility text-size multiplier.
    double textSizeMultiplier = 1.0;
    // Whether the user allowed only approximate locations.
    bool reducedLocationAccuracy = false;
    // The family of the system font's rounded design; empty when the system
    // offers none.
    std::string roundedSystemFontFamily;
    // The largest image file read, in bytes, and the most pixels a decoded
    // image may have: a path or URL from JavaScript never makes a giant read.
    double imageMaximumBytes = 32 << 20;
    double imageMaximumPixels = 4096 * 4096;

    // What the app bundle declares.
    std::vector<std::string> alternateIconNames = { "Dark", "Classic" };
    // URL schemes of apps installed on the device (answers canOpenURL:).
    std::set<std::string> installedURLSchemes = { "http", "https", "mailto", "itms-apps" };
    // The folder of the app's asset catalogue (UIImage::imageNamed); empty
    // means the one kept with the sources.
    std::string assetCatalogFolder;
    // The schemes each social-login package claims.
    std::string socialLoginScheme = "fb1584320000";
    std::string secondSocialLoginScheme = "com.googleusercontent.apps.1584320000";

    static Settings& shared();

    // Applies "key = value" lines (# starts a comment); unknown keys are
    // reported in the returned list and otherwise ignored.
    std::vector<std::string> applyText(const std::string& text);
    // Applies the file at `path`; false when it cannot be read.
    bool applyFile(const std::string& path);
    // Applies VORN_<KEY> environment variables (VORN_ATTRIBUTION_TOKEN, ...).
    void applyEnvironment();
    // Sets one key from its text form; false for an unknown key or a bad value.
    bool set(const std::string& key, const std::string& value);

    // The file URL of the sample bundle kept with the sources.
    static std::string sampleBundleURL();
    // assetCatalogFolder, or examples/assets with the sources when it is empty.
    std::string assetCatalogPath() const;
};
