// The packed search built for processors that count bits in one instruction:
// on x86 the build turns that instruction on for this file alone, and the
// engine calls in only after asking the processor for it.
#include <bitset>
#include <cstdint>

#include "EngineDetail.h"
#include "EngineSearch.h"

namespace grilex::detail {

namespace {

struct HardwareBits {
  static std::uint32_t Count(std::uint32_t bits) {
#if defined(__GNUC__)
    return static_cast<std::uint32_t>(__builtin_popcount(bits));
#else
    return static_cast<std::uint32_t>(std::bitset<32>(bits).count());
#endif
  }
  static std::uint32_t Count(std::uint64_t bits) {
#if defined(__GNUC__)
    return static_cast<std::uint32_t>(__builtin_popcountll(bits));
#else
    return static_cast<std::uint32_t>(std::bitset<64>(bits).count());
#endif
  }
};

}  // namespace

void SolvePackedPopcount(const EngineState& state, int minLength, SolutionState& out,
                         std::uint64_t maxSteps) {
  SolvePacked<HardwareBits>(state, minLength, out, maxSteps);
}

}  // namespace grilex::detail
