// Fuzz target of the server packet frame reader. Nothing may crash; a refused packet leaves
// both out buffers empty; an accepted one splits into a head and a body that fill the packet
// behind the header exactly, and framing them again gives the same bytes (magic, version and
// reserved apart, which the reader does not look at).
//
// Built with libFuzzer (clang, -DTROVARY_LIBFUZZER=ON) the engine drives the entry function.
// Built without it, main() runs a fixed number of inputs from a fixed-seed generator: framed
// packets made by the writer, mutated (header fields set to near and far values, bytes flipped,
// cut, inserted), half of them with the total length set back to the size so that the body
// length check is reached, and plain random bytes. Usage: fuzz_frame_reader [count]
// (default 100000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "client/basalt/KWData.h"
#include "core/protocol/ServerPack.h"

namespace {

size_t g_accepted = 0;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_frame_reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKWComPtr<IKWBuffer> packet;
  if (FAILED(Util::Data::CreateKWBuffer(data, size, &packet))) Fail("no buffer");
  CKWComPtr<IKWBuffer> head;
  CKWComPtr<IKWBuffer> body;
  const int32_t status = UnpackServerPacket(packet, &head, &body);
  if (status != kServerPack_Ok) {
    if (status != kServerPack_BadLength) Fail("a packet was refused with a code other than -3");
    if (head || body) Fail("a refused packet left an out buffer set");
    return 0;
  }
  ++g_accepted;
  if (!head || !body) Fail("an accepted packet lacks a part");
  if (size < ServerPackHeader::kSize || size >= ServerPackHeader::kPacketLimit) Fail("size out of range");
  if (ServerPackHeader::kSize + head->GetSize() + body->GetSize() != size)
    Fail("parts do not fill the packet");
  if (memcmp(data + ServerPackHeader::kSize, head->GetData(), head->GetSize()) != 0 ||
      memcmp(data + ServerPackHeader::kSize + head->GetSize(), body->GetData(), body->GetSize()) != 0)
    Fail("parts differ from the packet's bytes");

  CKWComPtr<IKWBuffer> again;
  if (PackServerPacket(&again, head, body) != kServerPack_Ok || again->GetSize() != size) Fail("no reframe");
  if (memcmp(again->GetData() + 6, data + 6, 8) != 0 ||
      memcmp(again->GetData() + ServerPackHeader::kSize, data + ServerPackHeader::kSize,
             size - ServerPackHeader::kSize) != 0)
    Fail("reframing changed the lengths or the parts");
  return 0;
}

#ifndef TROVARY_LIBFUZZER

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) return;
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}

std::vector<Bytes> Seeds(std::mt19937& rng) {
  std::vector<Bytes> seeds;
  const size_t shapes[][2] = {{0, 0}, {1, 0}, {0, 1}, {12, 40}, {200, 3}, {3, 600}, {1024, 1024}};
  for (const auto& shape : shapes) {
    Bytes h(shape[0]);
    Bytes b(shape[1]);
    for (uint8_t& x : h) x = static_cast<uint8_t>(rng());
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    CKWComPtr<IKWBuffer> head;
    CKWComPtr<IKWBuffer> body;
    CKWComPtr<IKWBuffer> packet;
    if (FAILED(Util::Data::CreateKWBuffer(h.data(), h.size(), &head)) ||
        FAILED(Util::Data::CreateKWBuffer(b.data(), b.size(), &body)) ||
        PackServerPacket(&packet, head, body) != kServerPack_Ok) {
      std::fprintf(stderr, "fuzz_frame_reader: a seed does not frame\n");
      std::exit(2);
    }
    seeds.emplace_back(packet->GetData(), packet->GetData() + packet->GetSize());
  }
  return seeds;
}

// A length near a boundary that matters to the reader, or anything at all.
uint32_t InterestingLength(std::mt19937& rng, size_t size) {
  const uint32_t s = static_cast<uint32_t>(size);
  const uint32_t values[] = {0,     1, 15,    16,       17,       s - 17,     s - 16,     s - 15,
                             s - 1, s, s + 1, 0x9FFFFF, 0xA00000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  return rng() % 4 == 0 ? static_cast<uint32_t>(rng()) : values[rng() % std::size(values)];
}

Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937& rng) {
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % (n ? n : 1)); };
  Bytes b;
  if (rng() % 8 == 0) {  // plain random bytes, often about a header's size
    b.resize(pick(48));
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    return b;
  }
  b = seeds[pick(seeds.size())];
  for (int steps = 1 + static_cast<int>(pick(3)); steps > 0; --steps) {
    switch (pick(7)) {
      case 0:  // the total length
        PutU32(b, 6, InterestingLength(rng, b.size()));
        break;
      case 1:  // the body length
        PutU32(b, 10, InterestingLength(rng, b.size()));
        break;
      case 2:  // flip a bit anywhere
        if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 3:  // cut
        b.resize(pick(b.size() + 1));
        break;
      case 4:  // insert bytes
        for (size_t n = 1 + pick(8); n > 0; --n)
          b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), static_cast<uint8_t>(rng()));
        break;
      case 5:  // magic, version and reserved
        if (b.size() >= 16) {
          PutU32(b, 0, static_cast<uint32_t>(rng()));
          b[4] = static_cast<uint8_t>(rng());
          b[14] = static_cast<uint8_t>(rng());
        }
        break;
      default:  // grow with random bytes
        for (size_t n = 1 + pick(64); n > 0; --n) b.push_back(static_cast<uint8_t>(rng()));
        break;
    }
  }
  // Half the time the total is made right again, so that the later checks get their turn.
  if (rng() % 2 == 0) PutU32(b, 6, static_cast<uint32_t>(b.size()));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  std::mt19937 rng(20130329u);
  const std::vector<Bytes> seeds = Seeds(rng);
  for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
  if (g_accepted != seeds.size()) {
    std::fprintf(stderr, "fuzz_frame_reader: a framed seed was refused\n");
    return 1;
  }
  for (long i = 0; i < count; ++i) {
    const Bytes input = Mutate(seeds, rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("fuzz_frame_reader: %ld inputs run (%zu seeds first), %zu accepted\n", count, seeds.size(),
              g_accepted);
  return 0;
}

#endif  // TROVARY_LIBFUZZER
