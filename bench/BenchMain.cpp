#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // The real clock and this thread as the main thread, as in the program.
    Environment::install(Environment::create(std::make_shared<RealClock>()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
