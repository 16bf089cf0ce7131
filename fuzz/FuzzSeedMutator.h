// What the fuzz targets' own drivers share when built without libFuzzer: inputs are seeds whose
// first byte picks what the rest is read as, mutated one to four steps at a time by a fixed-seed
// generator (a byte set, a cut, the tail of another seed spliced in, another first byte, or one
// of the target's own steps), with plain random bytes now and then.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using FuzzBytes = std::vector<uint8_t>;
// A target's own mutation of an input (its first byte stays where it is).
using FuzzOwnStep = std::function<void(FuzzBytes& input, std::mt19937& rng)>;

inline size_t FuzzPick(std::mt19937& rng, size_t n) { return static_cast<size_t>(rng() % (n ? n : 1)); }

inline FuzzBytes MutateSeed(const std::vector<FuzzBytes>& seeds, std::mt19937& rng, size_t randomMax,
                            const FuzzOwnStep& own) {
  FuzzBytes b;
  if (rng() % 8 == 0) {  // plain random bytes
    b.resize(FuzzPick(rng, randomMax));
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    return b;
  }
  b = seeds[FuzzPick(rng, seeds.size())];
  for (int steps = 1 + static_cast<int>(FuzzPick(rng, 4)); steps > 0; --steps) {
    switch (FuzzPick(rng, 6)) {
      case 0:
      case 1:
        own(b, rng);
        break;
      case 2:  // set a byte
        if (b.size() > 1) b[1 + FuzzPick(rng, b.size() - 1)] = static_cast<uint8_t>(rng());
        break;
      case 3:  // cut
        b.resize(1 + FuzzPick(rng, b.size()));
        break;
      case 4: {  // splice in the tail of another seed
        const FuzzBytes& other = seeds[FuzzPick(rng, seeds.size())];
        b.resize(1 + FuzzPick(rng, b.size()));
        b.insert(b.end(), other.begin() + 1 + static_cast<long>(FuzzPick(rng, other.size() - 1)), other.end());
        break;
      }
      default:  // another reading of the same bytes
        b[0] = static_cast<uint8_t>(rng());
        break;
    }
  }
  return b;
}

// The seeds first, then `count` mutated inputs (argv[1], else `defaultCount`), through `run`.
inline long RunSeedsAndMutations(int argc, char** argv, long defaultCount, uint32_t seed,
                                 const std::vector<FuzzBytes>& seeds, size_t randomMax, const FuzzOwnStep& own,
                                 int (*run)(const uint8_t*, size_t)) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : defaultCount;
  std::mt19937 rng(seed);
  for (const FuzzBytes& s : seeds) run(s.data(), s.size());
  for (long i = 0; i < count; ++i) {
    const FuzzBytes input = MutateSeed(seeds, rng, randomMax, own);
    run(input.data(), input.size());
  }
  return count;
}
