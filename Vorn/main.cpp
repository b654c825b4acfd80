/*
 * Parses the command line, installs the process environment with a real clock, and applies
 * settings from a file and then from the environment. It then optionally schedules a stop of the
 * main run loop and screenshot writing, and hands control to UIApplicationMain. Bad arguments or
 * an unreadable settings file exit with 2 before the app starts. A failed final screenshot turns a
 * zero status into 1.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ScreenshotWriter.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void usage()
{
    Console::writeErrorLine("usage: vorn [--settings FILE] [--run-for SECONDS] [--screenshot FILE [--screenshot-every SECONDS]]");
}

// Seconds from the command line, or nullopt when the text is not a number.
std::optional<double> secondsArgument(const char* text)
{
    // end == text means strtod parsed nothing. A non-NUL *end rejects trailing text, so "5s"
    // fails. Text such as "inf" parses, and the callers check finiteness.
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0')
        return std::nullopt;
    return seconds;
}

// Builds, for example, `vorn: --run-for takes a finite, non-negative number of seconds, not "x"`,
// prints the usage line and returns 2 for main to return.
int refuse(const std::string& option, const char* rule, const char* text)
{
    Console::writeErrorLine("vorn: " + option + " takes " + rule + " number of seconds, not \"" + text + "\"");
    usage();
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // -1 means no time limit. 0 is valid and stops the run loop as soon as the main queue runs the
    // timer.
    double runFor = -1;
    double screenshotEvery = 0;
    std::string settingsFile;
    std::string screenshotFile;
    // The environment variable only gives a default; a later --settings in the loop replaces it.
    if (const char* fromEnvironment = std::getenv("VORN_SETTINGS_FILE"))
        settingsFile = fromEnvironment;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Each option needs a following value. A trailing "--run-for" with nothing after it falls
        // through to the usage branch.
        if (argument == "--run-for" && i + 1 < argc) {
            const char* text = argv[++i];
            const auto seconds = secondsArgument(text);
            if (!seconds || !isFiniteNonNegative(*seconds))
                return refuse(argument, "a finite, non-negative", text);
            runFor = *seconds;
        } else if (argument == "--screenshot-every" && i + 1 < argc) {
            const char* text = argv[++i];
            const auto seconds = secondsArgument(text);
            // Zero is refused here, because 0 in screenshotEvery means "no periodic screenshots"
            // below.
            if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
                return refuse(argument, "a finite, positive", text);
            screenshotEvery = *seconds;
        } else if (argument == "--settings" && i + 1 < argc) {
            settingsFile = argv[++i];
        } else if (argument == "--screenshot" && i + 1 < argc) {
            screenshotFile = argv[++i];
        } else {
            usage();
            return 2;
        }
    }

    // Checked after the loop, so the two options may come in either order.
    if (screenshotEvery > 0 && screenshotFile.empty()) {
        Console::writeErrorLine("vorn: --screenshot-every needs --screenshot");
        usage();
        return 2;
    }

    // The process's one environment, for the rest of its life.
    Environment::install(Environment::create(std::make_shared<RealClock>()));

    auto& settings = Settings::shared();
    // The file is applied first and the environment after it; a failed read stops before the app
    // starts.
    if (!settingsFile.empty() && !settings.applyFile(settingsFile)) {
        Console::writeErrorLine("vorn: cannot read settings file " + settingsFile);
        return 2;
    }
    settings.applyEnvironment();

    // Only a parsed --run-for schedules the stop; otherwise the run loop runs until the app ends
    // it.
    if (runFor >= 0)
        DispatchQueue::main()->after(runFor, [] { RunLoop::main().stop(); });

    std::optional<ScreenshotWriter> screenshots;
    if (!screenshotFile.empty()) {
        // The writer exists before UIApplicationMain starts; periodic writes are set up only when
        // an interval was given.
        screenshots.emplace(screenshotFile);
        if (screenshotEvery > 0)
            screenshots->writeEvery(screenshotEvery);
    }
    const int status = UIApplicationMain(argc, argv, "", "AppDelegate");
    // One final write after the run loop returns. Its failure keeps a non-zero app status, or
    // makes 0 into 1.
    if (screenshots && !screenshots->write())
        return status == 0 ? 1 : status;
    return status;
}
