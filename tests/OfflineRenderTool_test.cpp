// orvanta-render tells the organ that it renders offline: the built-in demo with retuned
// semitones (its program change retunes them while it plays, "QC" on, so tables are renewed
// during the render) gives the same file, byte for byte, in every run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

std::vector<char> FileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OfflineRenderTool, RetunedDemoGivesTheSameBytesInEveryRun)
{
  const std::vector<std::vector<std::string>> optionSets = {
      {"--set", "C=-50", "--set", "G=25"},
      {"--rate", "22050", "--block", "100", "--set", "C=30", "--set", "E=-20", "--set", "A=45"},
  };
  for (const std::vector<std::string>& options : optionSets)
  {
    SCOPED_TRACE(testing::PrintToString(options));
    TempDir dir;
    std::vector<char> first;
    for (int run = 0; run < 3; ++run)
    {
      std::vector<std::string> args = options;
      args.insert(args.end(), {"-o", "take.wav"});
      const ToolRun result = RunTool(ORVANTA_RENDER_PATH, dir, args);
      ASSERT_TRUE(result.exited);
      ASSERT_EQ(result.code, 0) << result.err;
      const std::vector<char> bytes = FileBytes(dir / "take.wav");
      ASSERT_GT(bytes.size(), 44u);
      if (run == 0)
        first = bytes;
      else
        EXPECT_TRUE(bytes == first) << "run " << run << " wrote other bytes than the first";
    }
  }
}

}  // namespace
