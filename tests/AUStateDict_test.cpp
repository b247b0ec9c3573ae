// The class-info dictionary encoding: round trip, and every malformed form refused without
// reading past the bytes given (run under AddressSanitizer too).
#include "au/AUStateDict.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

// Holds all three kinds of value: two numbers, a string and a data block, four entries in all. The
// data block has zeros at its start and in its middle, so it survives only if its length is stored
// and no zero ends it.
std::vector<uint8_t> Sample()
{
  AUStateDict dict;
  dict.SetNumber("version", 0x00010002);
  dict.SetNumber("type", 0x61756D75);
  dict.SetString("name", "8808 88");
  const uint8_t chunk[] = {0, 1, 2, 0, 255};
  dict.SetData("data", chunk, sizeof chunk);
  std::vector<uint8_t> bytes;
  dict.Encode(&bytes);
  return bytes;
}

TEST(AUStateDict, RoundTrip)
{
  const std::vector<uint8_t> bytes = Sample();
  AUStateDict dict;
  ASSERT_TRUE(dict.Decode(bytes.data(), bytes.size()));
  EXPECT_EQ(dict.Count(), 4);
  uint32_t number = 0;
  ASSERT_TRUE(dict.GetNumber("version", &number));
  EXPECT_EQ(number, 0x00010002u);
  std::string name;
  ASSERT_TRUE(dict.GetString("name", &name));
  EXPECT_EQ(name, "8808 88");
  std::vector<uint8_t> data;
  ASSERT_TRUE(dict.GetData("data", &data));
  EXPECT_EQ(data, (std::vector<uint8_t>{0, 1, 2, 0, 255}));
  EXPECT_FALSE(dict.GetNumber("name", &number)) << "a key holds one kind";
  EXPECT_FALSE(dict.Has("subtype"));

  // Encoding what was decoded must give the first bytes again, so entry order has to survive the
  // trip as well as the values.
  std::vector<uint8_t> again;
  dict.Encode(&again);
  EXPECT_EQ(again, bytes);
}

// The layout is fixed little-endian: the same bytes on every machine.
TEST(AUStateDict, EncodingIsLittleEndian)
{
  AUStateDict dict;
  dict.SetNumber("v", 0x01020304);
  std::vector<uint8_t> bytes;
  dict.Encode(&bytes);
  // In order: four magic bytes, a 32-bit entry count (1), then the entry: key length 1, key 'v',
  // kind 0 for a number, a 32-bit value length (4) and the value, low byte first, so 0x01020304
  // ends as 4, 3, 2, 1.
  const std::vector<uint8_t> expected = {'O', 'V', 'S', 'D', 1, 0, 0, 0, 1, 'v', 0, 4, 0, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(bytes, expected);
}

// Keys are shared by all kinds: the string takes the place of the number and the count stays 1.
TEST(AUStateDict, SettingAKeyAgainReplacesIt)
{
  AUStateDict dict;
  dict.SetNumber("name", 1);
  dict.SetString("name", "Default");
  EXPECT_EQ(dict.Count(), 1);
  std::string name;
  EXPECT_TRUE(dict.GetString("name", &name));
  EXPECT_EQ(name, "Default");
}

TEST(AUStateDict, MalformedBytesAreRefused)
{
  const std::vector<uint8_t> good = Sample();
  // Damages one byte of the sample, whose count field is bytes 4 to 7. with(4, 5) claims five
  // entries where four follow; with(5, 1) sets the second count byte, giving 4 + 256 = 260.
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  // The count here is 1, so a body passed to entry() has to be exactly one entry.
  const std::vector<uint8_t> header = {'O', 'V', 'S', 'D', 1, 0, 0, 0};
  auto entry = [&](std::vector<uint8_t> body) {
    std::vector<uint8_t> bytes = header;
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Setting a key twice replaces it, but a repeated key in encoded bytes is refused. The length
  // 0xFFFFFFFF has a single byte behind it; added to a position in 32 bits it would wrap round, so
  // the decoder has to compare it with the bytes left.
  const Case cases[] = {
      {"empty", {}},
      {"magic", with(0, 'X')},
      {"count beyond the entries", with(4, 5)},
      {"too many entries", with(5, 1)},
      {"trailing byte", trailing},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"only the header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"empty key", entry({0, 0, 4, 0, 0, 0, 1, 2, 3, 4})},
      {"unknown kind", entry({1, 'k', 3, 0, 0, 0, 0})},
      {"short number", entry({1, 'k', 0, 2, 0, 0, 0, 1, 2})},
      {"zero in a string", entry({1, 'k', 1, 3, 0, 0, 0, 'a', 0, 'b'})},
      {"zero in a key", entry({2, 'k', 0, 2, 0, 0, 0, 0})},
      {"value length past the end", entry({1, 'k', 2, 0xFF, 0xFF, 0xFF, 0xFF, 1})},
      {"repeated key", {'O', 'V', 'S', 'D', 2, 0, 0, 0, 1, 'k', 2, 0, 0, 0, 0, 1, 'k', 2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    AUStateDict dict;
    // Filled beforehand so that a count of 0 after the refusal proves the old entry was dropped;
    // an empty dictionary would pass either way.
    dict.SetNumber("left", 1);
    EXPECT_FALSE(dict.Decode(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(dict.Count(), 0) << "a refused decode leaves the dictionary empty";
  }
  // A null pointer is refused even though the length given with it is not zero.
  AUStateDict dict;
  EXPECT_FALSE(dict.Decode(nullptr, 10));
}

// Random damage to a good encoding never reads outside the bytes and never crashes.
TEST(AUStateDict, RandomDamageIsHandled)
{
  const std::vector<uint8_t> good = Sample();
  // The fixed seed makes each run go through the same 5000 damaged inputs, so a failure can be
  // repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 5000; ++round)
  {
    // The + 1 lets the cut keep the whole sample as well as nothing at all. Up to three bytes are
    // then overwritten; the empty() test in that loop keeps the modulo from dividing by zero.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(random() % (good.size() + 1)));
    for (int flips = static_cast<int>(random() % 4); flips > 0 && !bytes.empty(); --flips)
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    AUStateDict dict;
    // Success is allowed here: a round may leave the sample whole, or change only a byte inside a
    // value. What must hold then is that nothing in the input was ignored or read loosely, which
    // the second encoding shows.
    if (dict.Decode(bytes.data(), bytes.size()))
    {
      std::vector<uint8_t> again;
      dict.Encode(&again);
      EXPECT_EQ(again, bytes) << "whatever decodes, encodes back to the same bytes";
    }
  }
}

}  // namespace
