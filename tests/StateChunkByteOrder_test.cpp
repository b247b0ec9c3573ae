// State chunks across byte orders. The chunk holds its numbers in the byte order of the machine
// that wrote it, with no marker, so a chunk from a machine of the other order is read as it lies:
// accepted, and every value clamped into its parameter's range. Golden chunks written by the
// little-endian (x86) and big-endian (PowerPC) builds are checked in; every build must write its
// own order's chunk byte for byte, restore it exactly, and read the other one without harm.
//
// To write this machine's golden chunk anew (only when the chunk is meant to change):
//   ORVANTA_WRITE_STATE_CHUNK=1 orvanta_tests --gtest_filter='StateChunkByteOrder.*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ParamTestKit.h"

namespace
{

using namespace param_test;

constexpr bool kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
constexpr int kChunkBytes = 220;
constexpr int kFirstDouble = 5;
const int kDoubleParams[25] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25};
const uint8_t kMap[kNumLearnableEntries] = {20, 52, 2, 255, 30, 31, 32, 33, 34, 8, 255, 90, 91};
const bool kInvert[kNumDrawbars] = {true, false, true, false, false, true};

std::string GoldenPath(bool bigEndian)
{
  const char* name = bigEndian ? "state_chunk_big_endian.bin" : "state_chunk_little_endian.bin";
  return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

std::vector<uint8_t> ReadGolden(bool bigEndian)
{
  std::ifstream in(GoldenPath(bigEndian), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ByteChunk ChunkOf(const std::vector<uint8_t>& bytes)
{
  ByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return chunk;
}

// The state both goldens hold: every stored value off its initial one, the settings page open.
PlugPtr NewGoldenStatePlug()
{
  auto plug = NewInitializedPlug();
  SetAll(*plug, NonInitialValues());
  for (int i = 0; i < kNumLearnableEntries; ++i) plug->mMidiMap[i] = kMap[i];
  for (int i = 0; i < kNumDrawbars; ++i) plug->mMidiInvert[i] = kInvert[i];
  ControlAt(*plug, kSettingsToggleCtrl)->SetValueFromPlug(1.0);
  return plug;
}

TEST(StateChunkByteOrder, ThisMachineWritesItsGoldenChunk)
{
  auto plug = NewGoldenStatePlug();
  ByteChunk chunk;
  ASSERT_TRUE(plug->SerializeState(&chunk));
  const std::vector<uint8_t> written(chunk.GetBytes(), chunk.GetBytes() + chunk.Size());
  if (std::getenv("ORVANTA_WRITE_STATE_CHUNK"))
  {
    std::ofstream(GoldenPath(kBigEndian), std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    GTEST_SKIP() << "wrote " << GoldenPath(kBigEndian);
  }
  EXPECT_EQ(written, ReadGolden(kBigEndian)) << GoldenPath(kBigEndian);
}

TEST(StateChunkByteOrder, ThisMachinesGoldenChunkRestoresEverything)
{
  ByteChunk chunk = ChunkOf(ReadGolden(kBigEndian));
  ASSERT_EQ(chunk.Size(), kChunkBytes);
  auto source = NewGoldenStatePlug();
  auto plug = NewInitializedPlug();
  plug->mLearnParam = 3;
  EXPECT_EQ(plug->UnserializeState(&chunk, 0), kChunkBytes);
  EXPECT_EQ(Snapshot(*plug), Snapshot(*source));
  for (int i = 0; i < kNumLearnableEntries; ++i) EXPECT_EQ(plug->mMidiMap[i], kMap[i]) << "map entry " << i;
  for (int i = 0; i < kNumDrawbars; ++i) EXPECT_EQ(plug->mMidiInvert[i], kInvert[i]) << "drawbar " << i;
  EXPECT_EQ(plug->mLearnParam, -1) << "flags 2 open the settings page, which ends MIDI learn";
}

// The other machine's bytes: the flags no longer read 2, the doubles read as other numbers, the
// byte fields as they were. Accepted (nothing marks the order), with every value in range.
TEST(StateChunkByteOrder, OtherMachinesGoldenChunkIsClampedValueByValue)
{
  const std::vector<uint8_t> bytes = ReadGolden(!kBigEndian);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kChunkBytes));
  ByteChunk chunk = ChunkOf(bytes);
  auto plug = NewInitializedPlug();
  plug->mLearnParam = 3;
  const PlugPtr reference = NewInitializedPlug();
  EXPECT_EQ(plug->UnserializeState(&chunk, 0), kChunkBytes);

  for (int n = 0; n < 25; ++n)
  {
    const int paramIdx = kDoubleParams[n];
    double asRead = 0.0;
    std::memcpy(&asRead, bytes.data() + kFirstDouble + 8 * n, sizeof asRead);
    const IParam* param = reference->GetParam(paramIdx);
    const double value = ValueOf(*plug, paramIdx);
    EXPECT_EQ(value, param->Constrain(asRead)) << "param " << paramIdx << " read as " << asRead;
    EXPECT_TRUE(std::isfinite(value) && value >= param->GetMin() && value <= param->GetMax()) << "param " << paramIdx;
  }
  EXPECT_EQ(ValueOf(*plug, kChannelParam), 9.0) << "one byte reads the same in either order";
  EXPECT_EQ(ValueOf(*plug, kQCParam), 0.0);
  for (int i = 0; i < kNumLearnableEntries; ++i) EXPECT_EQ(plug->mMidiMap[i], kMap[i]) << "map entry " << i;
  for (int i = 0; i < kNumDrawbars; ++i) EXPECT_EQ(plug->mMidiInvert[i], kInvert[i]) << "drawbar " << i;
  EXPECT_EQ(plug->mLearnParam, 3) << "flags 2 in the other order are not 2: the settings page stays shut";
}

}  // namespace
