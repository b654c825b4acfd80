/*
 * Serialises a 64-bit Mersenne Twister behind a mutex and turns its draws into bounded integers
 * and reals. below() throws away a small band of draws so that each residue is equally likely, and
 * the uniform methods build on it.
 */
#include "platform/foundation/SystemRandomNumberGenerator.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"

#include <cmath>

SystemRandomNumberGenerator& SystemRandomNumberGenerator::shared()
{
    return Environment::current().shared<SystemRandomNumberGenerator>();
}

SystemRandomNumberGenerator::SystemRandomNumberGenerator()
{
    std::random_device device;
    // Two draws from random_device fill the high and low halves of the 64-bit seed.
    seed((uint64_t(device()) << 32) | device());
}

void SystemRandomNumberGenerator::seed(uint64_t seed)
{
    std::lock_guard lock(m_mutex);
    m_engine.seed(seed);
}

uint64_t SystemRandomNumberGenerator::next()
{
    std::lock_guard lock(m_mutex);
    return m_engine();
}

uint64_t SystemRandomNumberGenerator::below(uint64_t bound)
{
    if (bound == 0)
        return next();
    // Draws under the largest multiple of `bound` map evenly onto its residues.
    const uint64_t rejected = (0 - bound) % bound;
    for (;;) {
        const uint64_t draw = next();
        if (draw >= rejected)
            return draw % bound;
    }
}

template <class Real, int kBits>
Real SystemRandomNumberGenerator::uniformReal(Real low, Real high, Bounds bounds)
{
    const Real width = high - low;
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(width) || low > high || (low == high && bounds == Bounds::HalfOpen))
        fatal("a random draw was asked for over an empty, reversed or unbounded range");
    constexpr uint64_t kSteps = uint64_t(1) << kBits;
    const Real unit = std::ldexp(Real(1), -kBits);
    for (;;) {
        // A closed range draws k up to and including 2^kBits, whose value is the upper bound
        // itself.
        const uint64_t k = below(bounds == Bounds::Closed ? kSteps + 1 : kSteps);
        const Real value = low + width * (static_cast<Real>(k) * unit);
        // Rounding may carry a draw just below the width onto the upper bound.
        if (bounds == Bounds::Closed || value < high)
            return value;
    }
}

double SystemRandomNumberGenerator::uniformDouble(double low, double high, Bounds bounds)
{
    return uniformReal<double, 53>(low, high, bounds);
}

float SystemRandomNumberGenerator::uniformFloat(float low, float high, Bounds bounds)
{
    return uniformReal<float, 24>(low, high, bounds);
}

int64_t SystemRandomNumberGenerator::uniformInteger(int64_t low, int64_t high, Bounds bounds)
{
    if (low > high || (low == high && bounds == Bounds::HalfOpen))
        fatal("a random draw was asked for over an empty or reversed range");
    // Unsigned arithmetic wraps where the signed would overflow.
    const uint64_t span = uint64_t(high) - uint64_t(low) + (bounds == Bounds::Closed ? 1 : 0);
    return static_cast<int64_t>(uint64_t(low) + below(span));
}
