// The host's side of the bundle: reading the registration, loading the library, checking the
// registration against the component, and refusing everything that is not a usable bundle.
// Also the host's own calls through the loaded entry (listener, fast render, view factory).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/Host.h"
#include "tests/TempDir.h"

namespace
{

using orvhost::Bundle;
using orvhost::Instance;
using orvhost::Registration;

// The scratch bundles link to this file, so a test can vary the registration while the component
// code behind it stays the same.
const std::string kLibrary = std::string(ORVAX_BUNDLE_DIR) + "/Contents/MacOS/Orvax";

// An Info.plist like the one the build writes, with one field replaceable.
struct PlistFields
{
  // These defaults must agree with what the component reports about itself, since
  // AnUnchangedCopyOfTheRegistrationAgrees passes them through unchanged.
  std::string identifier = "com.quentrell.audiounit.Orvax";
  std::string executable = "Orvax";
  std::string type = "aumu", subtype = "519k", manufacturer = "Qtrl";
  std::string name = "Quentrell: Orvanta";
  // The packed version in decimal: 65538 = 1 * 65536 + 2, which is the 0x00010002 the tests
  // compare with.
  std::string version = "65538";
  std::string factory = "Orvax_Entry", viewFactory = "Orvax_ViewEntry";
};

// Fields go in as they are, without XML escaping, so a '&' or '<' in one would become markup.
// ReadRegistrationTable and the missing-executable case search this text for exact pieces, the
// comment element included, so a change to the layout has to be carried over to their search
// strings.
std::string MakePlist(const PlistFields& f)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleIdentifier</key><string>" +
         f.identifier +
         "</string>\n"
         "  <key>CFBundleExecutable</key><string>" +
         f.executable +
         "</string>\n"
         "  <!-- the component -->\n"
         "  <key>AudioComponents</key>\n  <array>\n    <dict>\n"
         "      <key>type</key><string>" +
         f.type +
         "</string>\n"
         "      <key>subtype</key><string>" +
         f.subtype +
         "</string>\n"
         "      <key>manufacturer</key><string>" +
         f.manufacturer +
         "</string>\n"
         "      <key>name</key><string>" +
         f.name +
         "</string>\n"
         "      <key>version</key><integer>" +
         f.version +
         "</integer>\n"
         "      <key>factoryFunction</key><string>" +
         f.factory +
         "</string>\n"
         "      <key>viewFactoryFunction</key><string>" +
         f.viewFactory +
         "</string>\n"
         "    </dict>\n  </array>\n</dict>\n</plist>\n";
}

// A bundle folder in the scratch directory whose library is the build's own.
std::string MakeBundle(const TempDir& dir, const std::string& plist, bool withLibrary = true)
{
  dir.Write("X.component/Contents/Info.plist", plist);
  const std::string library = dir / "X.component/Contents/MacOS/Orvax";
  // Made even when no library is wanted, so that the missing-library case fails on the file and
  // not on its folder, and another case can put its own file there.
  std::filesystem::create_directories(dir / "X.component/Contents/MacOS");
  // This overload throws if the link already exists, so a TempDir can take one bundle with a
  // library; the tables therefore make a new TempDir for each case.
  if (withLibrary) std::filesystem::create_symlink(kLibrary, library);
  return dir / "X.component";
}

// Checks the real build output, not a scratch copy, so a change to the component's identity in the
// build has to be made here too.
TEST(Bundle, OpensTheBuildsBundleAndReadsItsRegistration)
{
  std::string error;
  std::unique_ptr<Bundle> bundle = Bundle::Open(orvhost::DefaultBundlePath(), &error);
  ASSERT_TRUE(bundle) << error;
  const Registration& reg = bundle->GetRegistration();
  EXPECT_EQ(reg.type, AU_FOURCC('a', 'u', 'm', 'u'));
  EXPECT_EQ(reg.subtype, AU_FOURCC('5', '1', '9', 'k'));
  EXPECT_EQ(reg.manufacturer, AU_FOURCC('Q', 't', 'r', 'l'));
  EXPECT_EQ(reg.version, 0x00010002u);
  EXPECT_NE(reg.name.find("Orvanta"), std::string::npos) << reg.name;
  const std::string suffix = ".audiounit.Orvax";
  // Guards the subtraction in the next check: with an identifier shorter than the suffix the
  // unsigned difference would wrap and substr would throw. Only the ending is compared; what comes
  // before it is left open.
  ASSERT_GT(reg.bundleID.size(), suffix.size());
  EXPECT_EQ(reg.bundleID.substr(reg.bundleID.size() - suffix.size()), suffix);
  EXPECT_EQ(reg.factoryFunction, "Orvax_Entry");
  EXPECT_EQ(reg.viewFactoryFunction, "Orvax_ViewEntry");
  EXPECT_NE(bundle->Entry(), nullptr);
  EXPECT_NE(bundle->ViewEntry(), nullptr);
}

TEST(Bundle, RegistrationAgreesWithTheComponentsIdentity)
{
  std::string error;
  std::unique_ptr<Bundle> bundle = Bundle::Open(orvhost::DefaultBundlePath(), &error);
  ASSERT_TRUE(bundle) << error;
  // Starts as an error so that the noErr expected below must have been written by Open.
  OSStatus status = kAUErr_Internal;
  std::unique_ptr<Instance> instance = Instance::Open(*bundle, &status);
  ASSERT_TRUE(instance) << status;
  EXPECT_EQ(status, noErr);
  std::string why;
  EXPECT_TRUE(orvhost::CheckRegistration(*bundle, *instance, &why)) << why;
  // This version comes from the running instance, while the one in the previous test was read from
  // the plist; both have to be 0x00010002.
  EXPECT_EQ(instance->Version(), 0x00010002);
}

// A registration that differs from the component in one field is caught, and the message
// names the field.
TEST(Bundle, CheckRegistrationNamesTheFieldThatDisagrees)
{
  struct Case
  {
    const char* field;
    void (*change)(PlistFields*);
  };
  // Each change keeps the plist well formed and the codes four characters long, so Bundle::Open
  // still accepts it and the disagreement is left for CheckRegistration to find. Version 65537 is
  // 0x00010001, one below the component's. The name is tried twice: with a different ending, and
  // without the part before the colon, so a match on part of the name is not enough.
  const Case cases[] = {
      {"type", [](PlistFields* f) { f->type = "aufx"; }},
      {"subtype", [](PlistFields* f) { f->subtype = "519x"; }},
      {"manufacturer", [](PlistFields* f) { f->manufacturer = "Qtrx"; }},
      {"version", [](PlistFields* f) { f->version = "65537"; }},
      {"name", [](PlistFields* f) { f->name = "Quentrell: Orvanta II"; }},
      {"name", [](PlistFields* f) { f->name = "Orvanta"; }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.field);
    // Declared before the bundle and the instance, which are destroyed in reverse order: the
    // instance first, then the bundle, then the folder they came from.
    TempDir dir;
    PlistFields fields;
    c.change(&fields);
    std::string error;
    std::unique_ptr<Bundle> bundle = Bundle::Open(MakeBundle(dir, MakePlist(fields)), &error);
    ASSERT_TRUE(bundle) << error;
    std::unique_ptr<Instance> instance = Instance::Open(*bundle);
    ASSERT_TRUE(instance);
    std::string why;
    EXPECT_FALSE(orvhost::CheckRegistration(*bundle, *instance, &why));
    EXPECT_NE(why.find(c.field), std::string::npos) << why;
  }
}

// The control for the test above: a scratch bundle with no field changed passes, so the refusals
// there come from the changed field and not from the way the copy is made.
TEST(Bundle, AnUnchangedCopyOfTheRegistrationAgrees)
{
  TempDir dir;
  std::string error;
  std::unique_ptr<Bundle> bundle = Bundle::Open(MakeBundle(dir, MakePlist(PlistFields())), &error);
  ASSERT_TRUE(bundle) << error;
  std::unique_ptr<Instance> instance = Instance::Open(*bundle);
  ASSERT_TRUE(instance);
  std::string why;
  EXPECT_TRUE(orvhost::CheckRegistration(*bundle, *instance, &why)) << why;
}

// Everything that is not a usable bundle is refused with a message, never a crash.
TEST(Bundle, RefusesWhatIsNotAUsableBundle)
{
  struct Case
  {
    const char* what;
    std::string (*make)(const TempDir&);
    // A piece of the expected message. It shows that the bundle was refused by the check the case
    // is meant for and not by an earlier one.
    const char* message;
  };
  // The cases follow the path of an open, from the folder through the plist and the library to its
  // symbols, and each tries to have everything before its own fault in order. The oversized plist,
  // for example, is a good one followed by 1 << 20 spaces, so its size alone, 1 MiB plus the
  // plist's own length, is what rules it out.
  const Case cases[] = {
      {"missing directory", [](const TempDir& d) { return d / "nowhere.component"; }, "no such bundle"},
      {"a plain file", [](const TempDir& d) { return d.Write("file.component", "hello"); }, "not a directory"},
      {"a directory without Contents",
       [](const TempDir& d) {
         std::filesystem::create_directories(d / "empty.component");
         return d / "empty.component";
       },
       "no Contents/Info.plist"},
      {"a truncated plist",
       [](const TempDir& d) {
         const std::string plist = MakePlist(PlistFields());
         return MakeBundle(d, plist.substr(0, plist.size() / 2));
       },
       "bad Info.plist"},
      {"a plist of more than 1 MiB",
       [](const TempDir& d) { return MakeBundle(d, MakePlist(PlistFields()) + std::string(1 << 20, ' ')); },
       "larger than 1 MiB"},
      {"a plist that is not XML", [](const TempDir& d) { return MakeBundle(d, "\x01\x02garbage"); }, "bad Info.plist"},
      {"no executable entry",
       [](const TempDir& d) {
         std::string plist = MakePlist(PlistFields());
         // 18 is the length of "CFBundleExecutable". Changing just its last letter leaves valid
         // XML in which the required key is absent.
         plist.replace(plist.find("CFBundleExecutable"), 18, "CFBundleExecutablX");
         return MakeBundle(d, plist);
       },
       "missing CFBundleExecutable"},
      {"an executable outside MacOS",
       [](const TempDir& d) {
         PlistFields f;
         // Seen from Contents/MacOS this path leads to the plist, a file that does exist, so the
         // refusal has to come from the form of the name and not from a failed lookup.
         f.executable = "../Info.plist";
         return MakeBundle(d, MakePlist(f));
       },
       "is not a file name"},
      {"a missing library", [](const TempDir& d) { return MakeBundle(d, MakePlist(PlistFields()), false); },
       "missing library"},
      {"a library that is not one",
       [](const TempDir& d) {
         // The false matters: with the link in place, the write below could go through it and
         // overwrite the build's own library with this text.
         const std::string path = MakeBundle(d, MakePlist(PlistFields()), false);
         d.Write("X.component/Contents/MacOS/Orvax", "not an ELF file at all");
         return path;
       },
       "not a loadable library"},
      {"a missing entry symbol",
       [](const TempDir& d) {
         PlistFields f;
         // The library itself loads here; what fails is looking up the name given in the
         // registration. The view entry in the next case is required in the same way, so a bundle
         // without it does not open either.
         f.factory = "Orvax_NoSuchEntry";
         return MakeBundle(d, MakePlist(f));
       },
       "does not export Orvax_NoSuchEntry"},
      {"a missing view entry symbol",
       [](const TempDir& d) {
         PlistFields f;
         f.viewFactory = "Orvax_NoSuchView";
         return MakeBundle(d, MakePlist(f));
       },
       "does not export Orvax_NoSuchView"},
      {"a bad four-character code",
       [](const TempDir& d) {
         PlistFields f;
         // Three characters cannot make a code, so this stops at Open, whereas a wrong code of
         // four characters gets as far as CheckRegistration.
         f.subtype = "519";
         return MakeBundle(d, MakePlist(f));
       },
       "not a four-character code"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string error;
    std::unique_ptr<Bundle> bundle = Bundle::Open(c.make(dir), &error);
    EXPECT_FALSE(bundle);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The registration reader over property-list texts: what it accepts and what it refuses.
TEST(Bundle, ReadRegistrationTable)
{
  // All but three of the texts are this plist with one edit or addition, so the edit is what
  // decides the result.
  const std::string good = MakePlist(PlistFields());
  struct Case
  {
    const char* what;
    std::string plist;
    const char* error;  // null: accepted
  };
  // Replaces the first occurrence. The text searched for has to be present: otherwise find gives
  // npos and std::string::replace throws out_of_range, which ends the test instead of quietly
  // trying an unchanged plist.
  auto replace = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The two large integers fail at different steps: 4294967296 is 2^32, which fits in 64 bits and
  // is refused as a version, while 99999999999999999999 does not fit in 64 bits and is refused as
  // a number. In the unterminated comment, the "-->" removed is the only one in the text, so the
  // comment runs on to the end of the file.
  const Case cases[] = {
      {"the build's layout", good, nullptr},
      {"entities in a string", replace("Quentrell: Orvanta", "Quentrell: Orv&amp;&#97;&#x6E;ta"), nullptr},
      {"empty file", "", "unexpected end of file"},
      {"not a plist root", "<dict></dict>", "not a property list"},
      {"unterminated comment", replace("<!-- the component -->", "<!-- the component"), "unterminated comment"},
      {"duplicate key",
       replace("<key>CFBundleExecutable</key><string>Orvax</string>",
               "<key>CFBundleExecutable</key><string>Orvax</string>"
               "<key>CFBundleExecutable</key><string>Orvax</string>"),
       "duplicate key"},
      {"key without value",
       replace("<key>CFBundleIdentifier</key><string>com.quentrell.audiounit.Orvax</string>",
               "<key>CFBundleIdentifier</key>"),
       "has no value"},
      {"mismatched end tag", replace("</array>", "</dict>"), "expected"},
      {"unknown element", replace("<integer>65538</integer>", "<date>65538</date>"), "unsupported element"},
      {"unknown entity", replace("Quentrell: Orvanta", "Quentrell &nbsp; Orvanta"), "unknown entity"},
      {"version not a number", replace("<integer>65538</integer>", "<integer>1.0.2</integer>"), "malformed integer"},
      {"version as a string", replace("<integer>65538</integer>", "<string>65538</string>"), "version"},
      {"version negative", replace("<integer>65538</integer>", "<integer>-1</integer>"), "version"},
      {"version beyond 32 bits", replace("<integer>65538</integer>", "<integer>4294967296</integer>"), "version"},
      {"integer beyond 64 bits", replace("<integer>65538</integer>", "<integer>99999999999999999999</integer>"),
       "out of range"},
      {"no components", replace("<key>AudioComponents</key>", "<key>Components</key>"), "missing AudioComponents"},
      {"empty components array",
       "<plist><dict><key>CFBundleIdentifier</key><string>a</string><key>CFBundleExecutable</key>"
       "<string>b</string><key>AudioComponents</key><array/></dict></plist>",
       "non-empty array"},
      {"data after the end", good + "<plist/>", "data after the end"},
      {"missing name", replace("<key>name</key><string>Quentrell: Orvanta</string>", ""), "missing name"},
      {"entry not a symbol", replace("<string>Orvax_Entry</string>", "<string>Orvax Entry</string>"),
       "not a symbol name"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Registration reg;
    std::string error;
    const bool ok = orvhost::ReadRegistration(c.plist, &reg, &error);
    if (!c.error)
    {
      EXPECT_TRUE(ok) << error;
      // Holds for every accepted row because none of them edits the version; a new accepted row
      // that does would need its own expected value.
      EXPECT_EQ(reg.version, 0x00010002u);
    }
    else
    {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // The table shows only that entities are accepted; this checks what they turn into. &amp; gives
  // '&', the decimal &#97; gives 'a' and the hexadecimal &#x6E; gives 'n', so
  // "Orv&amp;&#97;&#x6E;ta" reads as "Orv&anta".
  Registration reg;
  std::string error;
  ASSERT_TRUE(
      orvhost::ReadRegistration(replace("Quentrell: Orvanta", "Quentrell: Orv&amp;&#97;&#x6E;ta"), &reg, &error));
  EXPECT_EQ(reg.name, "Quentrell: Orv&anta");
}

// Nesting far beyond any real plist is refused by the depth limit, not by exhausting the stack.
TEST(Bundle, DeepNestingIsRefused)
{
  std::string plist = "<plist>";
  // The arrays are never closed, so the text would be refused at its end in any case. Only the
  // message checked below shows that the depth limit stopped the reader first.
  for (int i = 0; i < 100000; ++i) plist += "<array>";
  Registration reg;
  std::string error;
  EXPECT_FALSE(orvhost::ReadRegistration(plist, &reg, &error));
  EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
}

// Every prefix of a good plist is refused cleanly (a file cut short anywhere).
TEST(Bundle, EveryTruncationOfThePlistIsRefused)
{
  const std::string good = MakePlist(PlistFields());
  // The longest prefix tried leaves out two characters, the final newline and the '>' of
  // "</plist>". Leaving out the newline alone would still be a complete plist, so the bound n + 1
  // stops just short of that.
  for (size_t n = 0; n + 1 < good.size(); ++n)
  {
    Registration reg;
    std::string error;
    const std::string cut = good.substr(0, n);
    // The failure message gives the length of the cut, which replaces a SCOPED_TRACE per prefix. A
    // refusal without a message counts as a failure too.
    if (orvhost::ReadRegistration(cut, &reg, &error))
      ADD_FAILURE() << "accepted a plist cut after " << n << " bytes";
    else
      EXPECT_FALSE(error.empty());
  }
}

// An instance opened through the bundle: the component's change notifications reach the
// host's listener, and the fast-dispatch render gives the same samples as the entry's.
class HostInstance : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    mBundle = Bundle::Open(orvhost::DefaultBundlePath(), &error);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use *mBundle
    // without checking it.
    ASSERT_TRUE(mBundle) << error;
  }
  // Brings an instance to the point where it can render: rate and block size are set before
  // Initialize, and Reset comes last. The steps use EXPECT because ASSERT cannot return from a
  // function with a result; a null pointer means the open failed, which callers have to check.
  std::unique_ptr<Instance> OpenReady(double rate, UInt32 block)
  {
    std::unique_ptr<Instance> instance = Instance::Open(*mBundle);
    if (!instance) return nullptr;
    EXPECT_EQ(instance->SetSampleRate(rate), noErr);
    EXPECT_EQ(instance->SetMaxFrames(block), noErr);
    EXPECT_EQ(instance->Initialize(), noErr);
    EXPECT_EQ(instance->Reset(), noErr);
    return instance;
  }
  // Outlives the instances, which are locals of the test bodies and so are gone before the
  // fixture's members are destroyed.
  std::unique_ptr<Bundle> mBundle;
};

TEST_F(HostInstance, ControllerChangesReachTheParameterListener)
{
  std::unique_ptr<Instance> instance = OpenReady(48000.0, 256);
  ASSERT_TRUE(instance);
  // Created before the render so that it is already listening when the controller event runs, and
  // destroyed before the instance because it is declared after it.
  orvhost::ParameterLog notified(*instance);
  // Controller 12 moves the 16' drawbar (parameter 0) when the render executes it; the listener
  // hears of it on the component's delivery thread.
  const std::vector<orvhost::TimedMidi> events = {{10, 0xB0, 12, 0}};
  orvhost::RenderResult result;
  ASSERT_EQ(orvhost::RenderEvents(*instance, events, 512, 256, &result), noErr);
  // Waits instead of looking once, since the render can return before the notice has been
  // delivered.
  EXPECT_TRUE(notified.WaitFor(0u));
  // Starts at a value the test does not expect, so the 0 below must come from the component.
  // Controller value 0 puts the drawbar at 0.
  Float32 value = -1.0f;
  ASSERT_EQ(instance->GetParameter(0, &value), noErr);
  EXPECT_EQ(value, 0.0f);
}

// The instrument's random generator is one per process: a reset reseeds it, but the click
// table is drawn before the reseed, from whatever the previous instance left. So a first
// instance plays the same events, leaving the generator where each of the two compared
// instances will leave it again, and the two then build the same click table.
TEST_F(HostInstance, FastRenderGivesTheSameSamplesAsTheEntry)
{
  const std::vector<orvhost::TimedMidi> events = {
      {0, 0x90, 60, 100}, {37, 0x90, 64, 90}, {300, 0xB0, 13, 40}, {700, 0x80, 60, 64}, {900, 0x80, 64, 64}};
  orvhost::RenderResult warmUp, a, b;
  std::unique_ptr<Instance> first = OpenReady(44100.0, 128);
  ASSERT_TRUE(first);
  // The warm-up has to match the two compared renders in events, frames, block size and rate;
  // otherwise it could leave the generator at another point than viaEntry does, and the two click
  // tables would differ. The last argument picks the path: false for the entry, true for the fast
  // dispatch.
  ASSERT_EQ(orvhost::RenderEvents(*first, events, 4000, 128, &warmUp, false), noErr);
  // Let go before the next instance is opened, so that viaEntry starts from the generator as the
  // finished warm-up left it.
  first.reset();
  std::unique_ptr<Instance> viaEntry = OpenReady(44100.0, 128);
  ASSERT_TRUE(viaEntry);
  ASSERT_EQ(orvhost::RenderEvents(*viaEntry, events, 4000, 128, &a, false), noErr);
  std::unique_ptr<Instance> viaFast = OpenReady(44100.0, 128);
  ASSERT_TRUE(viaFast);
  ASSERT_EQ(orvhost::RenderEvents(*viaFast, events, 4000, 128, &b, true), noErr);
  // Without this, two empty results would compare equal. The comparisons after it are exact, with
  // no tolerance, because both paths should run the same arithmetic.
  ASSERT_EQ(a.left.size(), 4000u);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

TEST_F(HostInstance, ViewFactoryDescribesItself)
{
  std::unique_ptr<Instance> instance = Instance::Open(*mBundle);
  ASSERT_TRUE(instance);
  std::string description;
  // Starts at 99 so that the 0 expected below can only have been written by the call. The instance
  // is not initialized here: the view can be asked to describe itself before that.
  unsigned version = 99;
  instance->OpenCocoaView(&description, &version);
  EXPECT_EQ(description, "Orvanta View");
  EXPECT_EQ(version, 0u);
}

TEST_F(HostInstance, PresetsAndParameterInfoComeThroughTheEntry)
{
  std::unique_ptr<Instance> instance = OpenReady(44100.0, 512);
  ASSERT_TRUE(instance);
  std::vector<std::string> presets;
  ASSERT_EQ(instance->GetFactoryPresets(&presets), noErr);
  ASSERT_EQ(presets.size(), 32u);
  EXPECT_EQ(presets[0], "Default");
  // Reads the selection back by number and by name, so the preset list and the present preset have
  // to agree on what entry 5 is.
  ASSERT_EQ(instance->SelectPresentPreset(5), noErr);
  int32_t number = -1;
  std::string name;
  ASSERT_EQ(instance->GetPresentPreset(&number, &name), noErr);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(name, presets[5]);

  std::vector<UInt32> ids;
  ASSERT_EQ(instance->GetParameterList(&ids), noErr);
  ASSERT_EQ(ids.size(), 27u);
  AudioUnitParameterInfo info{};
  ASSERT_EQ(instance->GetParameterInfo(ids[0], &info), noErr);
  EXPECT_STREQ(info.name, "16'");
  // With 27 parameters numbered from 0 the last is 26, so 27 is the first number that must be
  // refused.
  EXPECT_EQ(instance->GetParameterInfo(27, &info), kAUErr_InvalidParameter);

  // The state is handled as opaque bytes, as a host would keep it. This checks that the component
  // takes back what it has just given, not which values come back.
  std::vector<uint8_t> state;
  ASSERT_EQ(instance->GetClassInfo(&state), noErr);
  EXPECT_FALSE(state.empty());
  EXPECT_EQ(instance->SetClassInfo(state), noErr);
}

}  // namespace
