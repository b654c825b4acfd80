#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"

#include <cstdlib>
#include <string>

namespace {

void usage()
{
    Console::writeErrorLine("usage: vorn [--settings FILE] [--run-for SECONDS]");
}

} // namespace

int main(int argc, char** argv)
{
    double runFor = -1;
    std::string settingsFile;
    if (const char* fromEnvironment = std::getenv("VORN_SETTINGS_FILE"))
        settingsFile = fromEnvironment;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--run-for" && i + 1 < argc) {
            const char* text = argv[++i];
            char* end = nullptr;
            runFor = std::strtod(text, &end);
            if (end == text || *end != '\0' || !isFiniteNonNegative(runFor)) {
                Console::writeErrorLine(std::string("vorn: --run-for takes a finite, non-negative number of seconds, not \"") + text + "\"");
                usage();
                return 2;
            }
        } else if (argument == "--settings" && i + 1 < argc) {
            settingsFile = argv[++i];
        } else {
            usage();
            return 2;
        }
    }

    // The process's one environment, for the rest of its life.
    Environment::install(Environment::create(std::make_shared<RealClock>()));

    auto& settings = Settings::shared();
    if (!settingsFile.empty() && !settings.applyFile(settingsFile)) {
        Console::writeErrorLine("vorn: cannot read settings file " + settingsFile);
        return 2;
    }
    settings.applyEnvironment();

    if (runFor >= 0)
        DispatchQueue::main()->after(runFor, [] { RunLoop::main().stop(); });

    return UIApplicationMain(argc, argv, "", "AppDelegate");
}
