#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 200;

// Long enough that a line written in pieces would show torn.
std::string lineOf(int thread, int index)
{
    return std::to_string(thread) + ":" + std::to_string(index) + " " + std::string(500, static_cast<char>('a' + thread));
}

// Each line of `output` by its thread, checking that it is one whole line as
// written and that each thread's lines come in its order.
void expectWholeLinesInOrder(const std::string& output)
{
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n');
    std::map<int, int> nextIndex;
    std::istringstream lines(output);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const int thread = std::stoi(line);
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        ASSERT_EQ(line, lineOf(thread, nextIndex[thread]));
        ++nextIndex[thread];
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLinesPerThread);
}

TEST(Console, LinesFromManyThreadsArriveWholeOnTheirOwnStream)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([thread] {
            for (int index = 0; index < kLinesPerThread; ++index) {
                Console::writeLine(lineOf(thread, index));
                Console::writeErrorLine(lineOf(thread, index));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto output = testing::internal::GetCapturedStdout();
    const auto errors = testing::internal::GetCapturedStderr();

    expectWholeLinesInOrder(output);
    expectWholeLinesInOrder(errors);
}

} // namespace
