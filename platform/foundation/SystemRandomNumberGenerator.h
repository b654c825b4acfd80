#pragma once

#include <cstdint>
#include <mutex>
#include <random>

// The process's random source, one per environment: what every draw that
// names no generator of its own uses. It starts from an unpredictable seed;
// a test seeds it for a repeatable sequence. Draws are uniform: a double
// is low + (high - low) · k / 2^53 and a float low + (high - low) · k / 2^24,
// with k a whole number below 2^53 (2^24) for a half-open range and up to
// and including it for a closed one, so a closed range can give its upper
// bound. A range that is empty, reversed, or has a bound or width that is not
// finite is a programming error. Any thread.
class SystemRandomNumberGenerator {
public:
    enum class Bounds { HalfOpen, Closed };

    static SystemRandomNumberGenerator& shared();
    SystemRandomNumberGenerator();

    void seed(uint64_t seed);
    uint64_t next();
    double uniformDouble(double low, double high, Bounds bounds);
    float uniformFloat(float low, float high, Bounds bounds);
    int64_t uniformInteger(int64_t low, int64_t high, Bounds bounds);

private:
    // Uniform below `bound`; a bound of 0 stands for 2^64.
    uint64_t below(uint64_t bound);
    template <class Real, int kBits>
    Real uniformReal(Real low, Real high, Bounds bounds);

    std::mutex m_mutex;
    std::mt19937_64 m_engine;
};
