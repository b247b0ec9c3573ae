// orvanta-render's output file as a user meets it: plain WAV for ordinary renders and RF64 for
// files that outgrow it (checked through the writer's test hook, not with 4 GiB), the same bytes
// for the same input, a temporary file that an interrupt removes while the earlier file stays,
// outputs that would destroy the input or the bundle refused, and errors that name the reason.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/WavFile.h"
#include "tests/MidiBytes.h"
#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

ToolRun Render(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
  return RunTool(ORVANTA_RENDER_PATH, dir, args, env);
}

// Two notes on channel 1 for half a second (480 ticks at 120 bpm, 480 per quarter).
Bytes TwoNotes()
{
  return Cat({Header(0, 1, 480), Track({0x00, 0x90, 60, 100, 0x00, 64, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 64, 0})});
}

// The names of the hidden temporary files left in the directory.
std::vector<std::string> TemporaryFiles(const TempDir& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
  return names;
}

// Small renders are plain RIFF WAVE files; forced to stay RF64 (the container libsndfile keeps
// for files over 4 GiB) the same render reads back the same. Neither carries a PEAK chunk, whose
// time stamp would make the bytes differ from run to run.
TEST(RenderToolOutput, PlainWavWhenSmallRf64ReadsBackTheSameNoPeakChunk)
{
  for (const char* bits : {"16", "24", "32f"})
  {
    SCOPED_TRACE(bits);
    TempDir dir;
    dir.Write("two.mid", TwoNotes());
    const std::vector<std::string> args = {"--rate", "8000", "--tail", "0.2", "--bits", bits, "two.mid", "-o"};
    std::vector<std::string> plainArgs = args, rf64Args = args;
    plainArgs.push_back("plain.wav");
    rf64Args.push_back("rf64.wav");
    ASSERT_EQ(Render(dir, plainArgs).code, 0);
    ASSERT_EQ(Render(dir, rf64Args, {std::string(orvhost::WavWriter::kKeepRf64Variable) + "=1"}).code, 0);

    const std::string plainBytes = ReadFileText(dir / "plain.wav"), rf64Bytes = ReadFileText(dir / "rf64.wav");
    EXPECT_EQ(plainBytes.substr(0, 4), "RIFF");
    EXPECT_EQ(rf64Bytes.substr(0, 4), "RF64");
    for (const std::string* bytes : {&plainBytes, &rf64Bytes})
      EXPECT_EQ(bytes->substr(0, 200).find("PEAK"), std::string::npos);

    orvhost::WavContents plain, rf64;
    std::string error;
    ASSERT_TRUE(orvhost::ReadWav(dir / "plain.wav", &plain, &error)) << error;
    ASSERT_TRUE(orvhost::ReadWav(dir / "rf64.wav", &rf64, &error)) << error;
    EXPECT_EQ(rf64.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    EXPECT_EQ(rf64.frames, plain.frames);
    EXPECT_EQ(plain.frames, 4000u + 1600u);
    EXPECT_EQ(rf64.samples, plain.samples);
  }
}

// The same input gives the same bytes, whatever the block size (the writes are buffered and
// the render calls timed in runs, neither of which may change the audio).
TEST(RenderToolOutput, SameInputSameBytesAtEveryBlockSize)
{
  TempDir dir;
  dir.Write("two.mid", TwoNotes());
  const std::vector<std::vector<std::string>> runs = {{"--block", "512", "-o", "a.wav"},
                                                      {"--block", "512", "-o", "b.wav"},
                                                      {"--block", "1", "-o", "c.wav"},
                                                      {"--block", "7", "-o", "d.wav"},
                                                      {"--block", "8192", "-o", "e.wav"}};
  for (std::vector<std::string> args : runs)
  {
    args.insert(args.end(), {"--rate", "22050", "--tail", "0.3", "two.mid"});
    ASSERT_EQ(Render(dir, args).code, 0) << args[1];
  }
  const std::string first = ReadFileText(dir / "a.wav");
  ASSERT_GT(first.size(), 1000u);
  for (const char* name : {"b.wav", "c.wav", "d.wav", "e.wav"}) EXPECT_TRUE(ReadFileText(dir / name) == first) << name;
}

// Stopped by SIGINT or SIGTERM mid-render: the usual signal status, the earlier file at the path
// untouched, and no temporary file left behind.
TEST(RenderToolOutput, InterruptKeepsTheEarlierFileAndRemovesTheTemporaryOne)
{
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds asynchronous signals back and runs the handler later, out of the order
  // the process sees them in; the plain and ASan builds check the cleanup.
  GTEST_SKIP() << "signal delivery under ThreadSanitizer";
#endif
  for (int signal : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.Write("two.mid", TwoNotes());
    dir.Write("song.wav", std::string("the earlier render"));
    const pid_t pid = StartTool(ORVANTA_RENDER_PATH, dir,
                                {"--rate", "192000", "--block", "1", "--tail", "60", "-o", "song.wav", "two.mid"});
    // Wait until the render is writing into its temporary file.
    bool writing = false;
    for (int i = 0; i < 2000 && !writing; ++i)
    {
      for (const std::string& name : TemporaryFiles(dir))
        writing = writing || std::filesystem::file_size(dir / name) > 0;
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(writing);
    kill(pid, signal);
    const ToolRun run = FinishTool(pid, dir);
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(ReadFileText(dir / "song.wav"), "the earlier render");
    EXPECT_TRUE(TemporaryFiles(dir).empty()) << TemporaryFiles(dir).front();
  }
}

// A copy of the built bundle in the scratch directory, to aim careless outputs at.
std::string CopyBundle(const TempDir& dir)
{
  const std::string copy = dir / "Orvax.component";
  std::filesystem::copy(ORVAX_BUNDLE_DIR, copy, std::filesystem::copy_options::recursive);
  return copy;
}

// Outputs that would replace the MIDI file being read or a file of the bundle being played are
// refused before anything is written, however the path is spelt.
TEST(RenderToolOutput, OutputThatIsTheInputOrInsideTheBundleIsRefused)
{
  struct Case
  {
    const char* what;
    std::string output;
    const char* message;
  };
  TempDir dir;
  dir.Write("song.mid", TwoNotes());
  const std::string bundle = CopyBundle(dir);
  const std::string library = bundle + "/Contents/MacOS/Orvax";
  const uintmax_t librarySize = std::filesystem::file_size(library);
  std::filesystem::create_symlink("song.mid", dir / "link.wav");
  std::filesystem::create_symlink("Orvax.component/Contents", dir / "contents");
  const Case cases[] = {
      {"the input itself", "song.mid", "is the input file"},
      {"the input by another spelling", "./song.mid", "is the input file"},
      {"a link to the input", "link.wav", "is the input file"},
      {"the bundle's library", library, "inside the bundle"},
      {"a new file inside the bundle", bundle + "/Contents/Resources/new.wav", "inside the bundle"},
      {"inside the bundle through a link", "contents/MacOS/Orvax", "inside the bundle"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const ToolRun run = Render(dir, {"--bundle", bundle, "--rate", "8000", "-o", c.output, "song.mid"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  const Bytes song = TwoNotes();
  EXPECT_TRUE(ReadFileText(dir / "song.mid") == std::string(song.begin(), song.end()));
  EXPECT_EQ(std::filesystem::file_size(library), librarySize);
  EXPECT_FALSE(std::filesystem::exists(bundle + "/Contents/Resources/new.wav"));
}

// An output that cannot be written names the reason: the missing directory, a file where a
// directory should be, a directory where the file should be, no permission, a full disk.
TEST(RenderToolOutput, UnwritableOutputNamesTheReason)
{
  struct Case
  {
    std::string output;
    const char* message;
  };
  TempDir dir;
  dir.Write("two.mid", TwoNotes());
  dir.Write("plain.txt", std::string("a file"));
  std::filesystem::create_directory(dir / "sub");
  std::vector<Case> cases = {
      {"missing/x.wav", "cannot write missing/x.wav: the directory missing does not exist"},
      {"plain.txt/x.wav", "plain.txt is not a directory"},
      {"sub", "cannot write sub: it is a directory"},
      {"/dev/full", "No space left on device (the disk is full)"},
  };
  if (geteuid() != 0)  // the superuser may write anywhere
  {
    std::filesystem::create_directory(dir / "locked");
    chmod((dir / "locked").c_str(), 0555);
    cases.push_back({"locked/x.wav", "permission denied (no files can be created in locked)"});
  }
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.output);
    const ToolRun run = Render(dir, {"--rate", "8000", "--tail", "0.1", "-o", c.output, "two.mid"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(TemporaryFiles(dir).empty());
}

}  // namespace
