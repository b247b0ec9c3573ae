// The component library exports exactly its two entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

TEST(ExportList, ExactlyTheTwoEntryPoints)
{
  const std::string command = std::string("nm -D --defined-only ") + ORVAX_BUNDLE_DIR "/Contents/MacOS/Orvax";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe))
  {
    char address[64], type[8], name[400];
    // Each field width is one below its array's size, leaving room for the terminating zero. nm
    // gives local symbols a lower-case letter, so they never enter the set, and the set makes nm's
    // output order irrelevant.
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3 &&
        (type[0] == 'T' || type[0] == 'D' || type[0] == 'B' || type[0] == 'W'))
      exported.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(exported, (std::set<std::string>{"Orvax_Entry", "Orvax_ViewEntry"}));
}
