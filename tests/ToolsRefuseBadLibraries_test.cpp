// Both tools with a damaged bundle library: cut short anywhere inside its loadable segments, or
// an ELF file of the wrong kind. The dynamic loader would fault on such a file; the tools must
// refuse it with the reason and exit status 2. Also orvanta-validate's --bundle option forms.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

// The end of the last loadable segment of the built library, from its program headers.
uint64_t LoadableEnd(const std::string& bytes)
{
  ElfW(Ehdr) header;
  // Copied out rather than read through a cast pointer, since a string's buffer need not be
  // aligned for the ELF types. The caller must pass an intact library: lengths are not checked
  // here.
  std::memcpy(&header, bytes.data(), sizeof header);
  uint64_t end = 0;
  for (int i = 0; i < header.e_phnum; ++i)
  {
    ElfW(Phdr) segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + size_t(i) * sizeof segment, sizeof segment);
    // The size in the file counts, not the size in memory, which may include zero-filled data the
    // file does not hold: a segment at offset 0x2000 with 0x300 file bytes ends at 0x2300.
    if (segment.p_type == PT_LOAD) end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

// Callers name Field explicitly because the ELF constants are plain ints: deduced from ET_EXEC,
// the write would be four bytes wide and also overwrite e_machine, which follows the two-byte
// e_type.
template <typename Field>
void Poke(std::string* bytes, size_t offset, Field value)
{
  std::memcpy(bytes->data() + offset, &value, sizeof value);
}

TEST(ToolsRefuseBadLibraries, TruncatedOrForeignLibraryIsRefusedWithStatus2)
{
  const std::string library = std::string(ORVAX_BUNDLE_DIR) + "/Contents/MacOS/Orvax";
  const std::string good = ReadFileText(library);
  const uint64_t end = LoadableEnd(good);
  // Guarantees that the 4096-byte cut below really removes loadable bytes.
  ASSERT_GT(end, 4096u);
  struct Case
  {
    const char* what;
    std::function<std::string()> make;
    const char* reason;
  };
  // The 40-byte cut keeps the ELF magic but is less than either header size (52 or 64 bytes), so
  // the length must be the reason given. The cut at end - 1 is the smallest that damages a
  // segment.
  const Case cases[] = {
      {"empty", [] { return std::string(); }, "not an ELF file"},
      {"shorter than a header", [&] { return good.substr(0, 40); }, "shorter than an ELF header"},
      {"cut in the first page", [&] { return good.substr(0, 4096); }, "truncated: a segment ends at byte"},
      {"cut halfway", [&] { return good.substr(0, end / 2); }, "truncated: a segment ends at byte"},
      {"one byte short of the last segment", [&] { return good.substr(0, end - 1); }, "truncated"},
      {"a text file", [] { return std::string("#!/bin/sh\necho hello\n"); }, "not an ELF file"},
      {"the other word size",
       [&] {
         std::string b = good;
         // Picks the class this test was not built for, ELFCLASS32 in a 64-bit build. The expected
         // reason leaves out the number so that it fits both builds.
         b[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
         return b;
       },
       "-bit library"},
      {"the other byte order",
       [&] {
         std::string b = good;
         // Only the marker changes; the header fields keep their real byte order.
         b[EI_DATA] = b[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
         return b;
       },
       "other byte order"},
      {"an executable, not a shared object",
       [&] {
         std::string b = good;
         Poke<ElfW(Half)>(&b, offsetof(ElfW(Ehdr), e_type), ET_EXEC);
         return b;
       },
       "not a shared library"},
      {"another machine",
       [&] {
         std::string b = good;
         Poke<ElfW(Half)>(&b, offsetof(ElfW(Ehdr), e_machine), EM_S390);
         return b;
       },
       "a library for another machine"},
      {"program headers beyond the file",
       [&] {
         std::string b = good;
         // An offset equal to the file size is the smallest that leaves no header byte inside the
         // file.
         Poke<ElfW(Off)>(&b, offsetof(ElfW(Ehdr), e_phoff), static_cast<ElfW(Off)>(good.size()));
         return b;
       },
       "program headers beyond the end"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string bundle = dir / "Orvax.component";
    // The copy must precede the write: without an overwrite option it fails on files that already
    // exist.
    std::filesystem::copy(ORVAX_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
    dir.Write("Orvax.component/Contents/MacOS/Orvax", c.make());

    const ToolRun render = RunTool(ORVANTA_RENDER_PATH, dir, {"--bundle", bundle, "--rate", "8000", "-o", "x.wav"});
    // Checked apart from the exit code so that a crash in the loader shows up as a signal.
    EXPECT_TRUE(render.exited) << "killed by signal " << render.signal;
    EXPECT_EQ(render.code, 2);
    EXPECT_NE(render.err.find("not a loadable library"), std::string::npos) << render.err;
    EXPECT_NE(render.err.find(c.reason), std::string::npos) << render.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.wav"));

    const ToolRun validate = RunTool(ORVANTA_VALIDATE_PATH, dir, {"--quick", "--bundle=" + bundle});
    EXPECT_TRUE(validate.exited) << "killed by signal " << validate.signal;
    EXPECT_EQ(validate.code, 2);
    // This tool's reason is expected on stdout, the renderer's on stderr.
    EXPECT_NE(validate.out.find(c.reason), std::string::npos) << validate.out;
  }
}

// orvanta-validate takes --bundle PATH and --bundle=PATH; a missing value, a bad bundle and a
// bad option exit with 2. (The passing run, exit status 0, is the CTest test orvanta_validate.)
TEST(ToolsRefuseBadLibraries, ValidateBundleOptionAndExitStatus)
{
  struct Case
  {
    std::vector<std::string> args;
    int code;
    const char* message;  // in stdout and stderr together
  };
  const Case cases[] = {
      {{"--quick", "--bundle", "elsewhere.component"}, 2, "no such bundle: elsewhere.component"},
      {{"--quick", "--bundle"}, 2, "--bundle needs a path"},
      {{"--quick", "--bundle="}, 2, "--bundle needs a path"},
      {{"--quick", "--bundle=nowhere.component"}, 2, "no such bundle: nowhere.component"},
      {{"--quick", "--bundle=."}, 2, "not a bundle"},
      {{"--frobnicate"}, 2, "unknown argument"},
  };
  for (const Case& c : cases)
  {
    // The last argument differs in every case, so it identifies the failing one.
    SCOPED_TRACE(c.args.back());
    TempDir dir;
    const ToolRun run = RunTool(ORVANTA_VALIDATE_PATH, dir, c.args);
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
