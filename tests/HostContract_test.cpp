// The host-call contract of the component entry: what each host call reaches, under which lock,
// and what the dispatcher refuses. Two kinds of fixture: the built bundle loaded as a host
// would (its Orvax_Entry), and a test-only subclass of the instrument driven through the
// statically linked dispatcher, which records the operations that reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EntryHarness.h"
#include "au/AUStateDict.h"

namespace
{

using entrytest::Event;
using entrytest::Harness;
using entrytest::ProbeOrvax;

// NaN compares unequal to everything, itself included, so a result that starts as kNaN fails its
// EXPECT_EQ if the call under test returns noErr without writing it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// An instance of the built bundle, opened in the constructor and closed in the destructor.
struct BundleInstance : Harness
{
  // A constructor cannot hold ASSERT_ macros, which return from the function, so the checks here
  // are EXPECT_ and a plain test of entry keeps Open from running when the bundle did not load.
  BundleInstance() : Harness(entrytest::BundleEntry())
  {
    EXPECT_NE(entry, nullptr) << "the bundle did not load";
    if (entry)
    {
      EXPECT_EQ(Open(), noErr);
    }
  }
  // Close on a record without storage returns kAUErr_NoInstance, so nothing is closed after a
  // failed Open or when the test has already closed the instance itself.
  ~BundleInstance()
  {
    if (entry && record.storage) Close();
  }
};

// ---- open, close, identity --------------------------------------------------------------------

TEST(HostContract, OpenReportsTheIdentityAndCloseEmptiesTheStorage)
{
  orvhost::Bundle* bundle = entrytest::TheBundle();
  ASSERT_NE(bundle, nullptr);
  // The unique_ptr dies at the end of each round, so every Open after the first follows the full
  // life of an earlier instance: open, initialise, uninitialise, destroy.
  for (int round = 0; round < 10; ++round)
  {
    // The status starts as an error, so the noErr checked below has to be written by Open.
    OSStatus status = kAUErr_Internal;
    std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle, &status);
    ASSERT_EQ(status, noErr);
    ASSERT_NE(instance, nullptr);
    std::string why;
    EXPECT_TRUE(orvhost::CheckRegistration(*bundle, *instance, &why)) << why;
    AUComponentIdentity identity{};
    ASSERT_EQ(instance->GetIdentity(&identity), noErr);
    EXPECT_EQ(identity.type, AU_FOURCC('a', 'u', 'm', 'u'));
    EXPECT_EQ(identity.subtype, AU_FOURCC('5', '1', '9', 'k'));
    EXPECT_EQ(identity.manufacturer, AU_FOURCC('Q', 't', 'r', 'l'));
    EXPECT_EQ(identity.version, 0x00010002u);
    EXPECT_STREQ(identity.name, "Orvanta");
    EXPECT_STREQ(identity.manufacturerName, "Quentrell");
    // The same version number has to come back by both routes, the field of the identity property
    // and the return value of Version().
    EXPECT_EQ(instance->Version(), 0x00010002);
    ASSERT_EQ(instance->Initialize(), noErr);
    ASSERT_EQ(instance->Uninitialize(), noErr);
  }

  // The raw harness is used for this half because it exposes record.storage. BundleInstance relies
  // on Close setting that pointer to null: its destructor reads it to decide whether there is
  // anything left to close.
  Harness au(entrytest::BundleEntry());
  ASSERT_EQ(au.Open(), noErr);
  ASSERT_NE(au.record.storage, nullptr);
  ASSERT_EQ(au.Close(), noErr);
  EXPECT_EQ(au.record.storage, nullptr);
}

// The first half runs on a record that was never opened, so it separates three refusals: no
// instance (kAUErr_NoInstance), malformed call (kAUErr_BadParam) and unknown selector
// (kAUErr_BadSelector). The second half opens the unit, which leaves the arguments as the reason
// for refusal.
TEST(HostContract, CallsWithoutAnInstanceOrWithBadArgumentsAreRefused)
{
  Harness au(entrytest::BundleEntry());
  ASSERT_NE(au.entry, nullptr);
  EXPECT_EQ(au.Initialize(), kAUErr_NoInstance);
  EXPECT_EQ(au.Reset(), kAUErr_NoInstance);
  EXPECT_EQ(au.SetParameter(0, 1.0f), kAUErr_NoInstance);
  EXPECT_EQ(au.Close(), kAUErr_NoInstance);
  EXPECT_EQ(au.entry(nullptr, nullptr), kAUErr_BadParam);
  EXPECT_EQ(au.Call(0x7777), kAUErr_BadSelector);
  EXPECT_EQ(au.Call(kComponentOpenSelect, {0}), kAUErr_BadParam);

  ASSERT_EQ(au.Open(), noErr);
  // The record has room for one storage pointer. A second instance written over it would leave
  // nothing to close the first one by.
  EXPECT_EQ(au.Open(), kAUErr_BadParam) << "a record that holds an instance is not opened again";
  // Three values are passed, while setting a parameter takes an id, scope, element, value and
  // offset, as the fast procedure used further down shows. The count has to be checked before the
  // values are read.
  EXPECT_EQ(au.Call(kAudioUnitSetParameterSelect, {0, 0, 0}), kAUErr_BadParam) << "too few arguments";
  EXPECT_EQ(au.Call(kAudioUnitResetSelect, {0}), kAUErr_BadParam);
  EXPECT_EQ(au.Close(), noErr);
}

// Opens from several threads at once: every instance is whole and has state of its own.
TEST(HostContract, InstancesOpenedFromSeveralThreadsShareNoState)
{
  // This makes 4 * 3 = 12 instances. The harnesses are all created on this thread before any other
  // starts, so the vector does not grow while the threads index it.
  constexpr int kThreads = 4, kPerThread = 3;
  std::vector<std::unique_ptr<Harness>> instances;
  for (int i = 0; i < kThreads * kPerThread; ++i)
    instances.push_back(std::make_unique<Harness>(entrytest::BundleEntry()));
  ASSERT_NE(instances[0]->entry, nullptr);
  std::atomic<int> opened{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Thread t opens the slots from t * 3 to t * 3 + 2, for instance 6, 7 and 8 for thread 2. No
      // slot belongs to two threads, so the opens need no lock on the test's side; only the
      // counter is shared, and it is atomic.
      for (int i = 0; i < kPerThread; ++i)
        if (instances[static_cast<size_t>(t * kPerThread + i)]->Open() == noErr) opened.fetch_add(1);
    });
  for (std::thread& thread : threads) thread.join();
  // An assertion, because the code below uses the storage of every instance. The joins before it
  // make sure that all opens have finished.
  ASSERT_EQ(opened.load(), kThreads * kPerThread);

  // Starting j at i + 1 compares each pair once, which is 66 comparisons for 12 instances.
  for (size_t i = 0; i < instances.size(); ++i)
    for (size_t j = i + 1; j < instances.size(); ++j)
      ASSERT_NE(instances[i]->record.storage, instances[j]->record.storage);

  AudioUnitParameterInfo info{};
  ASSERT_EQ(instances[0]->GetParameterInfo(kVolumeParam, &info), noErr);
  // Instance 0 alone moves to the minimum. Were the parameter shared, the others would read that
  // minimum below instead of their default.
  ASSERT_EQ(instances[0]->SetParameter(kVolumeParam, info.minValue), noErr);
  for (size_t i = 1; i < instances.size(); ++i)
  {
    Float32 value = 0.0f;
    ASSERT_EQ(instances[i]->GetParameter(kVolumeParam, &value), noErr);
    EXPECT_EQ(value, info.defaultValue) << "instance " << i;
  }
  for (auto& instance : instances) EXPECT_EQ(instance->Close(), noErr);
}

// ---- the view factories ------------------------------------------------------------------------

TEST(HostContract, CocoaViewFactoryAnswers)
{
  ASSERT_NE(entrytest::TheBundle(), nullptr);
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*entrytest::TheBundle());
  ASSERT_NE(instance, nullptr);
  std::string description;
  // 99 is a value the factory must overwrite, so the 0 expected below cannot be a leftover.
  unsigned version = 99;
  EXPECT_NE(instance->OpenCocoaView(&description, &version), nullptr);
  EXPECT_EQ(description, "Orvanta View");
  EXPECT_EQ(version, 0u);

  AUCocoaViewInfo info{};
  UInt32 size = sizeof info;
  ASSERT_EQ(instance->GetProperty(kAUProp_CocoaUI, kAUScope_Global, 0, &info, &size), noErr);
  EXPECT_STREQ(info.className, "Orvax_View");
  const std::string bundleID = info.bundleID;
  const std::string suffix = ".audiounit.Orvax";
  // The size check has to come first and has to stop the test: the subtraction below is unsigned,
  // so an identifier shorter than the 16 characters of the suffix would wrap round and make substr
  // throw. Being strictly greater, it also demands something in front of the suffix.
  ASSERT_GT(bundleID.size(), suffix.size());
  EXPECT_EQ(bundleID.substr(bundleID.size() - suffix.size()), suffix);
  EXPECT_EQ(bundleID, entrytest::TheBundle()->GetRegistration().bundleID);
  ASSERT_NE(info.alloc, nullptr);
  // The test takes ownership of the factory that alloc returns, and the unique_ptr deletes it at
  // the end.
  std::unique_ptr<AUCocoaUIBase> factory(info.alloc(info.className));
  ASSERT_NE(factory, nullptr);
  ComponentInstanceRecord empty{};  // a unit whose storage holds no instrument
  EXPECT_EQ(factory->uiViewForAudioUnit(&empty, 900, 546), nullptr);
  EXPECT_EQ(factory->uiViewForAudioUnit(nullptr, 900, 546), nullptr);
  // An unknown class name yields null rather than some default factory, so a caller has to test
  // the result before using it.
  EXPECT_EQ(info.alloc("NoSuchView"), nullptr);
}

TEST(HostContract, NoCocoaViewWithoutGraphics)
{
  // The instrument lives on the stack and is handed to the harness as its storage, so there is no
  // Open or Close here. It is declared before the harness and therefore outlives it, since locals
  // are destroyed in reverse order.
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  UInt32 size = 0;
  bool writable = true;
  ASSERT_EQ(au.GetPropertyInfo(kAUProp_CocoaUI, kAUScope_Global, 0, &size, &writable), noErr);
  EXPECT_EQ(size, sizeof(AUCocoaViewInfo));
  // The query above has shown that the property exists, so the refusal that follows can be put
  // down to the graphics being gone. The property then disappears as a whole and does not report a
  // size of zero.
  plug.DropGraphics();
  EXPECT_EQ(au.GetPropertyInfo(kAUProp_CocoaUI, kAUScope_Global, 0, &size, &writable), kAUErr_InvalidProperty);
}

TEST(HostContract, CarbonViewEntryOpensAndClosesOnly)
{
  ComponentParameters params{};
  params.paramCount = 1;
  params.what = kComponentOpenSelect;
  EXPECT_EQ(IPlugAU::IPlugAUCarbonViewEntry(&params, nullptr), noErr);
  params.what = kComponentCloseSelect;
  EXPECT_EQ(IPlugAU::IPlugAUCarbonViewEntry(&params, nullptr), noErr);
  // Initialise is a call for the audio entry. The view entry has a shorter list of selectors of
  // its own and refuses it even though the parameter block is otherwise the one accepted above.
  params.what = kAudioUnitInitializeSelect;
  EXPECT_EQ(IPlugAU::IPlugAUCarbonViewEntry(&params, nullptr), kAUErr_BadSelector);
  EXPECT_EQ(IPlugAU::IPlugAUCarbonViewEntry(nullptr, nullptr), kAUErr_BadParam);
}

// ---- properties --------------------------------------------------------------------------------

TEST(HostContract, PropertyShapes)
{
  BundleInstance au;
  struct Case
  {
    UInt32 prop, scope, element, size;
    bool writable;
  };
  // The element means different things by property. For the parameter info it is a parameter id,
  // so kNumParams - 1 is the last valid one; for the fast dispatch it is the selector whose
  // procedure is wanted; for the rest it is 0.
  const Case cases[] = {
      {kAUProp_SampleRate, kAUScope_Global, 0, sizeof(Float64), true},
      {kAUProp_SampleRate, kAUScope_Output, 0, sizeof(Float64), true},
      {kAUProp_StreamFormat, kAUScope_Output, 0, sizeof(AudioStreamBasicDescription), true},
      {kAUProp_ElementCount, kAUScope_Output, 0, sizeof(UInt32), false},
      {kAUProp_Latency, kAUScope_Global, 0, sizeof(Float64), false},
      {kAUProp_TailTime, kAUScope_Global, 0, sizeof(Float64), false},
      {kAUProp_SupportedNumChannels, kAUScope_Global, 0, sizeof(AUChannelInfo), false},
      {kAUProp_MaximumFramesPerSlice, kAUScope_Global, 0, sizeof(UInt32), true},
      {kAUProp_ParameterList, kAUScope_Global, 0, sizeof(UInt32) * kNumParams, false},
      {kAUProp_ParameterInfo, kAUScope_Global, kNumParams - 1, sizeof(AudioUnitParameterInfo), false},
      {kAUProp_ParameterValueName, kAUScope_Global, 0, sizeof(AUParameterValueName), false},
      {kAUProp_FastDispatch, kAUScope_Global, kAudioUnitRenderSelect, sizeof(void*), false},
      {kAUProp_FastDispatch, kAUScope_Global, kMusicDeviceMIDIEventSelect, sizeof(void*), false},
      {kAUProp_BypassEffect, kAUScope_Global, 0, sizeof(UInt32), true},
      {kAUProp_FactoryPresets, kAUScope_Global, 0, sizeof(AUPresetList), false},
      {kAUProp_CurrentPreset, kAUScope_Global, 0, sizeof(AUPreset), true},
      {kAUProp_PresentPreset, kAUScope_Global, 0, sizeof(AUPreset), true},
      {kAUProp_CocoaUI, kAUScope_Global, 0, sizeof(AUCocoaViewInfo), false},
      {kAUProp_ComponentIdentity, kAUScope_Global, 0, sizeof(AUComponentIdentity), false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "property " << c.prop << " scope " << c.scope);
    UInt32 size = 0;
    // Starting from the opposite of the expected flag makes the case fail if the call leaves
    // writable untouched.
    bool writable = !c.writable;
    ASSERT_EQ(au.GetPropertyInfo(c.prop, c.scope, c.element, &size, &writable), noErr);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(writable, c.writable);
  }
  // The class info stands outside the table because it is an encoded dictionary that holds a name
  // and a state block. The test asks for more than 8 bytes and does not tie it to one size.
  UInt32 size = 0;
  bool writable = false;
  ASSERT_EQ(au.GetPropertyInfo(kAUProp_ClassInfo, kAUScope_Global, 0, &size, &writable), noErr);
  EXPECT_GT(size, 8u);
  EXPECT_TRUE(writable);
}

TEST(HostContract, PropertyCallsOutsideTheirScopeElementOrSizeAreRefused)
{
  BundleInstance au;
  struct Case
  {
    UInt32 prop, scope, element;
    OSStatus status;
  };
  // Each row goes wrong in one place. The output scope has one element, so element 1 is the first
  // bad one, and kNumParams is the first bad parameter id. Where the element carries a parameter
  // id the refusal is kAUErr_InvalidParameter, and kAUErr_InvalidElement in the other element
  // cases.
  const Case cases[] = {
      {9999, kAUScope_Global, 0, kAUErr_InvalidProperty},
      {kAUProp_StreamFormat, kAUScope_Global, 0, kAUErr_InvalidScope},
      {kAUProp_StreamFormat, kAUScope_Input, 0, kAUErr_InvalidScope},
      {kAUProp_StreamFormat, kAUScope_Output, 1, kAUErr_InvalidElement},
      {kAUProp_SampleRate, kAUScope_Input, 0, kAUErr_InvalidScope},
      {kAUProp_ParameterInfo, kAUScope_Global, kNumParams, kAUErr_InvalidParameter},
      {kAUProp_ParameterValueName, kAUScope_Global, 0xFFFFFFFFu, kAUErr_InvalidParameter},
      {kAUProp_FastDispatch, kAUScope_Global, kAudioUnitInitializeSelect, kAUErr_InvalidElement},
      {kAUProp_ComponentIdentity, kAUScope_Output, 0, kAUErr_InvalidScope},
      {kAUProp_Latency, kAUScope_Global, 3, kAUErr_InvalidElement},
      {kAUProp_ElementCount, 7, 0, kAUErr_InvalidScope},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "property " << c.prop << " scope " << c.scope << " element " << c.element);
    UInt32 size = 0;
    bool writable = false;
    EXPECT_EQ(au.GetPropertyInfo(c.prop, c.scope, c.element, &size, &writable), c.status);
    uint8_t buffer[sizeof(AUPresetList)] = {};
    // The variable is set again because GetPropertyInfo was handed the same one. Both calls must
    // refuse with the same status, so a host can rely on the info query to tell whether a read
    // would work.
    size = sizeof buffer;
    EXPECT_EQ(au.GetProperty(c.prop, c.scope, c.element, buffer, &size), c.status);
  }

  Float64 rate = 0.0;
  // 4 bytes are half of what a Float64 needs. The call refuses and still overwrites the size with
  // 8, so a host can allocate that much and call again.
  UInt32 small = 4;
  EXPECT_EQ(au.GetProperty(kAUProp_SampleRate, kAUScope_Global, 0, &rate, &small), kAUErr_BadParam);
  EXPECT_EQ(small, sizeof(Float64)) << "the size needed is reported";
  EXPECT_EQ(au.GetProperty(kAUProp_SampleRate, kAUScope_Global, 0, &rate, nullptr), kAUErr_BadParam);
  // A null buffer with a valid size pointer is a question about the size and succeeds, while a
  // null size pointer is an error. The ClassInfo helper below depends on this to size its vector.
  UInt32 sizeOnly = 0;
  EXPECT_EQ(au.GetProperty(kAUProp_SampleRate, kAUScope_Global, 0, nullptr, &sizeOnly), noErr);
  EXPECT_EQ(sizeOnly, sizeof(Float64));

  const Float64 newRate = 48000.0;
  EXPECT_EQ(au.SetProperty(kAUProp_SampleRate, kAUScope_Global, 0, &newRate, 4), kAUErr_BadParam);
  EXPECT_EQ(au.SetProperty(kAUProp_SampleRate, kAUScope_Global, 0, nullptr, 8), kAUErr_BadParam);
  EXPECT_EQ(au.Set<Float64>(kAUProp_Latency, 1.0), kAUErr_PropertyNotWritable);
  // 44100 is the rate of a fresh unit, so this shows that the two refused attempts to set 48000
  // left no trace.
  EXPECT_EQ(au.SampleRate(), 44100.0);
}

TEST(HostContract, FixedProperties)
{
  BundleInstance au;
  // The variables in this test start at values that differ from the expected ones (-1 here, 7 for
  // the count), so a property that returns noErr without writing anything is caught.
  Float64 seconds = -1.0;
  ASSERT_EQ(au.Get(kAUProp_Latency, &seconds), noErr);
  EXPECT_EQ(seconds, 0.0);
  ASSERT_EQ(au.Get(kAUProp_TailTime, &seconds), noErr);
  EXPECT_EQ(seconds, 0.0);
  AUChannelInfo channels{-1, -1};
  ASSERT_EQ(au.Get(kAUProp_SupportedNumChannels, &channels), noErr);
  EXPECT_EQ(channels.inChannels, 0);
  EXPECT_EQ(channels.outChannels, 2);
  UInt32 count = 7;
  ASSERT_EQ(au.Get(kAUProp_ElementCount, &count, kAUScope_Input), noErr);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(au.Get(kAUProp_ElementCount, &count, kAUScope_Output), noErr);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(au.MaxFrames(), 1024u);
  AudioStreamBasicDescription format{};
  ASSERT_EQ(au.Get(kAUProp_StreamFormat, &format, kAUScope_Output), noErr);
  EXPECT_EQ(format.mSampleRate, 44100.0);
  EXPECT_EQ(format.mChannelsPerFrame, 2u);
  EXPECT_EQ(format.mFormatID, kAUFormat_LinearPCM);

  // The array has one slot more than there are parameters, so the size passed in is larger than
  // the list. The call must bring it down to the bytes it really wrote, which the assertion below
  // compares with kNumParams entries.
  UInt32 ids[kNumParams + 1] = {};
  UInt32 size = sizeof ids;
  ASSERT_EQ(au.GetProperty(kAUProp_ParameterList, kAUScope_Global, 0, ids, &size), noErr);
  ASSERT_EQ(size, sizeof(UInt32) * kNumParams);
  // Ids equal positions, without gaps. The other tests count on this when they loop an id from 0
  // to kNumParams - 1.
  for (UInt32 i = 0; i < kNumParams; ++i) EXPECT_EQ(ids[i], i);
}

TEST(HostContract, ParameterInfoAndValueNames)
{
  BundleInstance au;
  for (UInt32 id = 0; id < kNumParams; ++id)
  {
    SCOPED_TRACE(id);
    AudioUnitParameterInfo info{};
    ASSERT_EQ(au.GetParameterInfo(id, &info), noErr);
    EXPECT_LE(info.minValue, info.defaultValue);
    EXPECT_LE(info.defaultValue, info.maxValue);
    EXPECT_NE(info.flags & kAUParamFlag_Readable, 0u);
    EXPECT_NE(info.flags & kAUParamFlag_Writable, 0u);
    // A terminator has to lie inside the array itself, or reading the name as a C string would run
    // past its end.
    EXPECT_NE(std::memchr(info.name, 0, sizeof info.name), nullptr);
    Float32 value = kNaN;
    ASSERT_EQ(au.GetParameter(id, &value), noErr);
    EXPECT_EQ(value, info.defaultValue) << "a fresh instance holds the initial values";

    // The text for NaN is the text for the minimum; out-of-range values read as the bounds.
    auto text = [&](Float32 v) {
      // The structure works in both directions: paramValue goes in, the text comes out, and the
      // parameter id travels as the element.
      AUParameterValueName name{};
      name.paramValue = v;
      UInt32 size = sizeof name;
      EXPECT_EQ(au.GetProperty(kAUProp_ParameterValueName, kAUScope_Global, id, &name, &size), noErr);
      return std::string(name.text);
    };
    // This comes first because the comparisons with the minimum below would also hold between two
    // empty strings.
    EXPECT_FALSE(text(info.minValue).empty());
    EXPECT_EQ(text(kNaN), text(info.minValue));
    EXPECT_EQ(text(-kInf), text(info.minValue));
    EXPECT_EQ(text(info.maxValue + 1000.0f), text(info.maxValue));
  }
}

TEST(HostContract, PresetsByNumber)
{
  BundleInstance au;
  AUPresetList list{};
  ASSERT_EQ(au.Get(kAUProp_FactoryPresets, &list), noErr);
  ASSERT_EQ(list.count, static_cast<UInt32>(kNumPresets));
  // A preset's number is its position in the list, which is why presets[3] can be compared with
  // preset number 3 below.
  for (UInt32 i = 0; i < list.count; ++i) EXPECT_EQ(list.presets[i].presetNumber, static_cast<SInt32>(i));

  // The two preset properties are used crosswise: 3 is set through the current one and read
  // through the present one, then 5 the other way round. This shows that both work on one
  // selection. The name is left empty on setting and comes back filled in, so the number decides.
  AUPreset preset{};
  preset.presetNumber = 3;
  ASSERT_EQ(au.Set(kAUProp_CurrentPreset, preset), noErr);
  AUPreset current{};
  ASSERT_EQ(au.Get(kAUProp_PresentPreset, &current), noErr);
  EXPECT_EQ(current.presetNumber, 3);
  EXPECT_STREQ(current.presetName, list.presets[3].presetName);
  preset.presetNumber = 5;
  ASSERT_EQ(au.Set(kAUProp_PresentPreset, preset), noErr);
  ASSERT_EQ(au.Get(kAUProp_CurrentPreset, &current), noErr);
  EXPECT_EQ(current.presetNumber, 5);

  // The bad numbers are one below the first preset, one past the last, and one far beyond. The
  // selection made before them, 5, has to survive all three.
  for (SInt32 bad : {-1, static_cast<SInt32>(kNumPresets), 1 << 30})
  {
    preset.presetNumber = bad;
    EXPECT_EQ(au.Set(kAUProp_CurrentPreset, preset), kAUErr_InvalidPropertyValue);
  }
  ASSERT_EQ(au.Get(kAUProp_CurrentPreset, &current), noErr);
  EXPECT_EQ(current.presetNumber, 5);
}

// ---- host values checked -------------------------------------------------------------------------

TEST(HostContract, BadSampleRatesAndFrameCountsChangeNothing)
{
  BundleInstance au;
  // Both values differ from those of a fresh unit (44100 and 1024), so the checks below would
  // notice a refused call that fell back to the defaults as well as one that stored the bad value.
  ASSERT_EQ(au.SetSampleRate(48000.0), noErr);
  ASSERT_EQ(au.SetMaxFrames(512), noErr);
  // NaN is in the list because every ordered comparison with it is false: a test of the form
  // "refuse if rate <= 0 or rate > limit" would let it through. 1e12 is finite and positive and
  // must fail on the upper limit alone.
  const double badRates[] = {
      std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0, -44100.0,
      1e12};
  for (double rate : badRates)
  {
    SCOPED_TRACE(rate);
    // The same bad rate gets a different error by each route: the sample rate property calls it an
    // invalid value, the stream format an unsupported format.
    EXPECT_EQ(au.SetSampleRate(rate), kAUErr_InvalidPropertyValue);
    EXPECT_EQ(au.SetStreamFormat(rate), kAUErr_FormatNotSupported);
    EXPECT_EQ(au.SampleRate(), 48000.0);
  }
  // The counts are just below the range, just above it, and the largest a UInt32 holds. The two
  // calls after the loop prove that both ends of the range, kMaxFramesPerSlice and 1, are
  // accepted.
  for (UInt32 frames : {0u, IPlugAU::kMaxFramesPerSlice + 1, 0xFFFFFFFFu})
  {
    SCOPED_TRACE(frames);
    EXPECT_EQ(au.SetMaxFrames(frames), kAUErr_InvalidPropertyValue);
    EXPECT_EQ(au.MaxFrames(), 512u);
  }
  EXPECT_EQ(au.SetMaxFrames(IPlugAU::kMaxFramesPerSlice), noErr);
  EXPECT_EQ(au.SetMaxFrames(1), noErr);
  EXPECT_EQ(au.SetBypass(2), kAUErr_InvalidPropertyValue);

  // Formats the unit cannot render.
  AudioStreamBasicDescription format{44100.0, kAUFormat_LinearPCM, kAUFormatFlags_Float32NonInterleaved, 4, 2, 32};
  // Every bad format is a fresh copy of the same format with one field changed, so each refusal
  // belongs to that field. The copies carry 44100 while the unit runs at 48000, so the rate check
  // at the end would reveal a refused format that was partly stored.
  AudioStreamBasicDescription bad = format;
  bad.mBitsPerChannel = 16;
  EXPECT_EQ(au.Set(kAUProp_StreamFormat, bad, kAUScope_Output), kAUErr_FormatNotSupported);
  bad = format;
  bad.mChannelsPerFrame = 0;
  EXPECT_EQ(au.Set(kAUProp_StreamFormat, bad, kAUScope_Output), kAUErr_FormatNotSupported);
  bad = format;
  bad.mFormatID = 0;
  EXPECT_EQ(au.Set(kAUProp_StreamFormat, bad, kAUScope_Output), kAUErr_FormatNotSupported);
  EXPECT_EQ(au.SampleRate(), 48000.0);
}

TEST(HostContract, ParameterIndexOutsideTheListIsRefused)
{
  BundleInstance au;
  // The fast procedures are called directly with the storage pointer and do not pass through the
  // dispatcher, so they need index, scope and instance checks of their own. Each bad id is
  // therefore tried both ways.
  auto setFast = au.FastProc<AUSetParameterProc>(kAudioUnitSetParameterSelect);
  auto getFast = au.FastProc<AUGetParameterProc>(kAudioUnitGetParameterSelect);
  ASSERT_NE(setFast, nullptr);
  ASSERT_NE(getFast, nullptr);
  // The last two ids have the top bit set. Converted to a signed 32-bit number they are negative
  // and would pass a check that only asks whether the index is below the count.
  for (UInt32 id : {static_cast<UInt32>(kNumParams), 1000u, 0xFFFFFFFFu, 0x80000000u})
  {
    SCOPED_TRACE(id);
    Float32 value = 0.0f;
    EXPECT_EQ(au.SetParameter(id, 0.5f), kAUErr_InvalidParameter);
    EXPECT_EQ(au.GetParameter(id, &value), kAUErr_InvalidParameter);
    EXPECT_EQ(setFast(au.record.storage, id, kAUScope_Global, 0, 0.5f, 0), kAUErr_InvalidParameter);
    EXPECT_EQ(getFast(au.record.storage, id, kAUScope_Global, 0, &value), kAUErr_InvalidParameter);
  }
  Float32 value = 0.0f;
  EXPECT_EQ(au.GetParameter(0, nullptr), kAUErr_BadParam);
  // The call is put together by hand because the harness method takes no scope. The pointer is
  // valid here, so the scope is what gets refused.
  EXPECT_EQ(au.Call(kAudioUnitGetParameterSelect, {0, kAUScope_Output, 0, reinterpret_cast<intptr_t>(&value)}),
            kAUErr_InvalidScope);
  EXPECT_EQ(getFast(nullptr, 0, kAUScope_Global, 0, &value), kAUErr_NoInstance);
}

// NaN counts as the minimum; infinities and values beyond the range are clamped.
TEST(HostContract, ParameterValuesAreClampedAndNaNIsTheMinimum)
{
  BundleInstance au;
  auto setFast = au.FastProc<AUSetParameterProc>(kAudioUnitSetParameterSelect);
  ASSERT_NE(setFast, nullptr);
  for (UInt32 id = 0; id < kNumParams; ++id)
  {
    SCOPED_TRACE(id);
    AudioUnitParameterInfo info{};
    ASSERT_EQ(au.GetParameterInfo(id, &info), noErr);
    struct Case
    {
      float in, out;
    };
    // Each pair is the value sent and the value that must be read back. NaN needs a rule of its
    // own, since comparing it with the bounds would neither raise nor lower it.
    const Case cases[] = {{kNaN, info.minValue},
                          {kInf, info.maxValue},
                          {-kInf, info.minValue},
                          {info.maxValue + 1000.0f, info.maxValue},
                          {info.minValue - 1000.0f, info.minValue}};
    for (bool fast : {false, true})
      for (const Case& c : cases)
      {
        // Going back to the default before each case keeps one result from standing in for the
        // next. The NaN and minus infinity cases both expect the minimum, for example, and a call
        // that did nothing has to be told from one that worked.
        ASSERT_EQ(au.SetParameter(id, info.defaultValue), noErr);
        const OSStatus status =
            fast ? setFast(au.record.storage, id, kAUScope_Global, 0, c.in, 0) : au.SetParameter(id, c.in);
        ASSERT_EQ(status, noErr);
        Float32 value = kNaN;
        ASSERT_EQ(au.GetParameter(id, &value), noErr);
        EXPECT_EQ(value, c.out) << "in " << c.in << (fast ? " (fast)" : "");
      }
  }
}

TEST(HostContract, ScheduledParametersImmediateOnlyAndAllOrNothing)
{
  BundleInstance au;
  AudioUnitParameterInfo info{};
  ASSERT_EQ(au.GetParameterInfo(kVolumeParam, &info), noErr);
  // The first event is good and the second is a ramp, which is not accepted. Because the volume
  // must still be at its default afterwards, the whole list has to be checked before the first
  // event is applied.
  AudioUnitParameterEvent events[2] = {
      {kVolumeParam, kAUScope_Global, 0, kAUParamEvent_Immediate, info.minValue, 0},
      {kSwellParam, kAUScope_Global, 0, kAUParamEvent_Ramped, 0.0f, 0},
  };
  EXPECT_EQ(au.Call(kAudioUnitScheduleParametersSelect, {reinterpret_cast<intptr_t>(events), 2}), kAUErr_BadParam);
  Float32 value = kNaN;
  ASSERT_EQ(au.GetParameter(kVolumeParam, &value), noErr);
  EXPECT_EQ(value, info.defaultValue) << "nothing applied when one event is refused";
  // Now the type is right but the index is one past the end, so the list fails for another reason
  // and with another status. The call with a count of 1 that follows sends the good event alone
  // and proves that the second one caused both refusals.
  events[1].eventType = kAUParamEvent_Immediate;
  events[1].paramID = kNumParams;
  EXPECT_EQ(au.Call(kAudioUnitScheduleParametersSelect, {reinterpret_cast<intptr_t>(events), 2}),
            kAUErr_InvalidParameter);
  EXPECT_EQ(au.Call(kAudioUnitScheduleParametersSelect, {reinterpret_cast<intptr_t>(events), 1}), noErr);
  ASSERT_EQ(au.GetParameter(kVolumeParam, &value), noErr);
  EXPECT_EQ(value, info.minValue);
  // A null list is an error when it claims to hold an event, but a count of 0 is accepted, as
  // there is nothing to read.
  EXPECT_EQ(au.Call(kAudioUnitScheduleParametersSelect, {0, 1}), kAUErr_BadParam);
  EXPECT_EQ(au.Call(kAudioUnitScheduleParametersSelect, {0, 0}), noErr);
}

TEST(HostContract, MidiEventsMustBeMidi)
{
  BundleInstance au;
  auto midiFast = au.FastProc<MusicDeviceMIDIEventProc>(kMusicDeviceMIDIEventSelect);
  ASSERT_NE(midiFast, nullptr);
  struct Case
  {
    UInt32 status, data1, data2;
    OSStatus result;
  };
  // A status byte has its top bit set and a data byte does not, so 0x40 fails as a status and 128
  // as data. 0x190 would turn into a valid 0x90 if it were cut to eight bits, so the range has to
  // be checked on the full 32-bit value.
  const Case cases[] = {{0x90, 60, 100, noErr},
                        {0x80, 60, 0, noErr},
                        {0xFF, 0, 0, noErr},
                        {0x40, 60, 100, kAUErr_BadParam},
                        {0x90, 128, 100, kAUErr_BadParam},
                        {0x90, 60, 0x80, kAUErr_BadParam},
                        {0x190, 60, 100, kAUErr_BadParam}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(au.MidiEvent(c.status, c.data1, c.data2), c.result);
    EXPECT_EQ(midiFast(au.record.storage, c.status, c.data1, c.data2, 0), c.result);
  }
  EXPECT_EQ(au.Call(kMusicDeviceStartNoteSelect), noErr);
  EXPECT_EQ(au.Call(kMusicDeviceStopNoteSelect), noErr);
}

// ---- render ------------------------------------------------------------------------------------

TEST(HostContract, RenderOfMoreFramesThanTheMaximumIsRefused)
{
  BundleInstance au;
  // The limit has to be set before Initialize, because an initialised unit refuses any other
  // maximum.
  ASSERT_EQ(au.SetMaxFrames(256), noErr);
  ASSERT_EQ(au.Initialize(), noErr);
  std::vector<float> left(300), right(300);
  for (bool fast : {false, true})
  {
    SCOPED_TRACE(fast);
    // The vectors hold 300 samples, so 257 frames would fit the host's memory. The refusal comes
    // from the limit of 256 alone, and the next line shows that exactly 256 still renders.
    EXPECT_EQ(au.Render(257, left.data(), right.data(), fast), kAUErr_TooManyFrames);
    EXPECT_EQ(au.Render(256, left.data(), right.data(), fast), noErr);
    EXPECT_EQ(au.Render(1, left.data(), right.data(), fast), noErr);
  }
}

TEST(HostContract, RenderNeedsAnInitialisedUnitAndSaneBuffers)
{
  BundleInstance au;
  std::vector<float> left(64), right(64);
  EXPECT_EQ(au.Render(64, left.data(), right.data()), kAUErr_Uninitialized);
  ASSERT_EQ(au.Initialize(), noErr);
  EXPECT_EQ(au.Render(64, left.data(), right.data()), noErr);

  // The list is built by hand and goes wrong in one way at a time. Each step below mends the last
  // fault before it brings in the next, so the order of the lines matters. The first fault is the
  // size: 32 * 4 = 128 bytes, where 64 float frames need 256.
  AudioBufferList list{};
  list.mNumberBuffers = 2;
  list.mBuffers[0] = AudioBuffer{1, 32 * 4, left.data()};  // too small for 64 frames
  list.mBuffers[1] = AudioBuffer{1, 64 * 4, right.data()};
  UInt32 flags = 0;
  AudioTimeStamp stamp{0.0};
  auto render = [&](UInt32 bus, UInt32 frames, AudioBufferList* io) {
    return au.Call(kAudioUnitRenderSelect, {reinterpret_cast<intptr_t>(&flags), reinterpret_cast<intptr_t>(&stamp), bus,
                                            frames, reinterpret_cast<intptr_t>(io)});
  };
  EXPECT_EQ(render(0, 64, &list), kAUErr_BadParam);
  list.mBuffers[0].mDataByteSize = 64 * 4;
  // The unit renders one channel per buffer. Two channels in one buffer would mean interleaved
  // samples, so this is refused as a format and not as a bad argument.
  list.mBuffers[0].mNumberChannels = 2;
  EXPECT_EQ(render(0, 64, &list), kAUErr_FormatNotSupported);
  list.mBuffers[0].mNumberChannels = 1;
  EXPECT_EQ(render(1, 64, &list), kAUErr_InvalidElement);
  EXPECT_EQ(render(0, 64, nullptr), kAUErr_BadParam);
  // Three buffers are more than the two output channels and are refused; one buffer is fewer and
  // is accepted, so a host may ask for the first channel alone.
  list.mNumberBuffers = 3;
  EXPECT_EQ(render(0, 64, &list), kAUErr_BadParam);
  list.mNumberBuffers = 1;
  EXPECT_EQ(render(0, 64, &list), noErr);

  ASSERT_EQ(au.Uninitialize(), noErr);
  // Uninitialize takes the unit back to the state checked at the start of the test, and the fast
  // path has to notice it too.
  EXPECT_EQ(au.Render(64, left.data(), right.data(), true), kAUErr_Uninitialized);
}

TEST(HostContract, UnconnectedOutputRendersIntoTheScratchBuffer)
{
  BundleInstance au;
  ASSERT_EQ(au.Initialize(), noErr);
  std::vector<float> left(128, 0.5f);
  AudioBufferList used{};
  ASSERT_EQ(au.Render(128, left.data(), nullptr, false, &used), noErr);
  // A connected output keeps the host's pointer, while a null one is replaced in the list by a
  // buffer of the unit's own. The harness copies the list out so that the test can look at both.
  EXPECT_EQ(used.mBuffers[0].mData, left.data());
  ASSERT_NE(used.mBuffers[1].mData, nullptr);
  EXPECT_EQ(used.mBuffers[1].mDataByteSize, 128u * 4u);
  ASSERT_EQ(au.Render(128, nullptr, nullptr, true, &used), noErr);
  EXPECT_NE(used.mBuffers[0].mData, nullptr);

  // With bypass on, the outputs change places: the first is now unconnected and the second is the
  // host's. The last sample, 127, is checked in both, so the zeros must cover the whole block and
  // the scratch buffer as well.
  ASSERT_EQ(au.SetBypass(1), noErr);
  std::fill(left.begin(), left.end(), 0.5f);
  ASSERT_EQ(au.Render(128, nullptr, left.data(), false, &used), noErr);
  ASSERT_NE(used.mBuffers[0].mData, nullptr);
  EXPECT_EQ(static_cast<float*>(used.mBuffers[0].mData)[127], 0.0f);
  EXPECT_EQ(left[127], 0.0f);
}

// While bypassed the host's buffers are zeroed (they must not keep what they held).
TEST(HostContract, BypassWritesZeros)
{
  ASSERT_NE(entrytest::TheBundle(), nullptr);
  std::unique_ptr<orvhost::Instance> au = orvhost::Instance::Open(*entrytest::TheBundle());
  ASSERT_NE(au, nullptr);
  ASSERT_EQ(au->Initialize(), noErr);
  // Initialize alone leaves the instrument silent until its first reset, and zeros from it would
  // say nothing about bypass. Setting the rate makes that reset happen first.
  ASSERT_EQ(au->SetSampleRate(8000.0), noErr);
  ASSERT_EQ(au->MidiEvent(0x90, 60, 127), noErr);
  ASSERT_EQ(au->SetBypass(true), noErr);
  UInt32 bypass = 0;
  UInt32 size = sizeof bypass;
  ASSERT_EQ(au->GetProperty(kAUProp_BypassEffect, kAUScope_Global, 0, &bypass, &size), noErr);
  EXPECT_EQ(bypass, 1u);
  for (bool fast : {false, true})
  {
    SCOPED_TRACE(fast);
    // The right buffer starts as NaN because NaN times zero is still NaN. Fading or scaling the
    // old contents would fail here; the zeros have to be written over them.
    std::vector<float> left(256, 0.5f), right(256, kNaN);
    ASSERT_EQ(fast ? au->RenderFast(256, left.data(), right.data()) : au->Render(256, left.data(), right.data()),
              noErr);
    for (size_t s = 0; s < 256; ++s)
    {
      ASSERT_EQ(left[s], 0.0f) << s;
      ASSERT_EQ(right[s], 0.0f) << s;
    }
  }
  ASSERT_EQ(au->SetBypass(false), noErr);
}

// ---- class info ----------------------------------------------------------------------------------

std::vector<uint8_t> ClassInfo(Harness& au)
{
  // The first call, with a null buffer, asks for the size and the second fetches the bytes. The
  // vector is then cut to the size the second call reports. The checks are EXPECT_ because a
  // function that returns a value cannot use ASSERT_.
  UInt32 size = 0;
  EXPECT_EQ(au.GetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, nullptr, &size), noErr);
  std::vector<uint8_t> bytes(size);
  EXPECT_EQ(au.GetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, bytes.data(), &size), noErr);
  bytes.resize(size);
  return bytes;
}

OSStatus SetClassInfo(Harness& au, const std::vector<uint8_t>& bytes)
{
  return au.SetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, bytes.data(), static_cast<UInt32>(bytes.size()));
}

TEST(HostContract, ClassInfoCarriesTheIdentityAndThePresetName)
{
  BundleInstance au;
  AUPreset preset{};
  preset.presetNumber = 2;
  ASSERT_EQ(au.Set(kAUProp_CurrentPreset, preset), noErr);
  AUPreset current{};
  ASSERT_EQ(au.Get(kAUProp_CurrentPreset, &current), noErr);

  AUStateDict dict;
  const std::vector<uint8_t> bytes = ClassInfo(au);
  ASSERT_TRUE(dict.Decode(bytes.data(), bytes.size()));
  uint32_t number = 0;
  ASSERT_TRUE(dict.GetNumber("version", &number));
  EXPECT_EQ(number, 0x00010002u);
  ASSERT_TRUE(dict.GetNumber("type", &number));
  EXPECT_EQ(number, AU_FOURCC('a', 'u', 'm', 'u'));
  ASSERT_TRUE(dict.GetNumber("subtype", &number));
  EXPECT_EQ(number, AU_FOURCC('5', '1', '9', 'k'));
  ASSERT_TRUE(dict.GetNumber("manufacturer", &number));
  EXPECT_EQ(number, AU_FOURCC('Q', 't', 'r', 'l'));
  std::string name;
  ASSERT_TRUE(dict.GetString("name", &name));
  // The name has to match exactly, since a restore finds the preset by it, as the round trip below
  // shows.
  EXPECT_EQ(name, current.presetName);
  std::vector<uint8_t> data;
  ASSERT_TRUE(dict.GetData("data", &data));
  // ShortStateDataIsRefusedBeforeThePresetChanges builds on this size when it shortens the block,
  // so a change to the saved state has to be followed there too.
  EXPECT_EQ(data.size(), 220u);
}

// Save from one instance, restore into another.
TEST(HostContract, ClassInfoRoundTripAcrossTwoInstances)
{
  ASSERT_NE(entrytest::TheBundle(), nullptr);
  std::unique_ptr<orvhost::Instance> from = orvhost::Instance::Open(*entrytest::TheBundle());
  std::unique_ptr<orvhost::Instance> to = orvhost::Instance::Open(*entrytest::TheBundle());
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // The preset comes first and two parameters are then changed on top of it. A restore that went
  // by the preset name alone would bring back the preset's own values and miss these changes,
  // which the loop over all parameters would show.
  ASSERT_EQ(from->SelectPreset(4), noErr);
  AudioUnitParameterInfo info{};
  ASSERT_EQ(from->GetParameterInfo(kVolumeParam, &info), noErr);
  ASSERT_EQ(from->SetParameter(kVolumeParam, info.minValue), noErr);
  ASSERT_EQ(from->SetParameter(kDrawbar16Param, 0.0f), noErr);

  std::vector<uint8_t> dictionary;
  ASSERT_EQ(from->GetClassInfo(&dictionary), noErr);
  ASSERT_EQ(to->SetClassInfo(dictionary), noErr);
  int32_t number = -1;
  std::string name, fromName;
  ASSERT_EQ(to->GetPresentPreset(&number, &name), noErr);
  ASSERT_EQ(from->GetPresentPreset(nullptr, &fromName), noErr);
  EXPECT_EQ(number, 4) << "the preset named in the dictionary is restored";
  EXPECT_EQ(name, fromName);
  for (UInt32 id = 0; id < kNumParams; ++id)
  {
    Float32 a = kNaN, b = kNaN;
    ASSERT_EQ(from->GetParameter(id, &a), noErr);
    ASSERT_EQ(to->GetParameter(id, &b), noErr);
    EXPECT_EQ(a, b) << "parameter " << id;
  }
}

// A dictionary that lacks a key, names another component or is no dictionary at all is
// refused before anything changes.
TEST(HostContract, ForeignOrBrokenClassInfoIsRefusedAndChangesNothing)
{
  BundleInstance au;
  AudioUnitParameterInfo info{};
  ASSERT_EQ(au.GetParameterInfo(kVolumeParam, &info), noErr);
  // The good dictionary is saved with the volume at its minimum, and the unit is then moved to the
  // maximum and preset 1. A refused dictionary that was applied in part would show up as a change
  // in one of the two.
  ASSERT_EQ(au.SetParameter(kVolumeParam, info.minValue), noErr);
  const std::vector<uint8_t> good = ClassInfo(au);
  ASSERT_EQ(au.SetParameter(kVolumeParam, info.maxValue), noErr);
  AUPreset preset{};
  preset.presetNumber = 1;
  ASSERT_EQ(au.Set(kAUProp_CurrentPreset, preset), noErr);
  // The maximum is set a second time because choosing a preset brings its own parameter values
  // with it.
  ASSERT_EQ(au.SetParameter(kVolumeParam, info.maxValue), noErr);

  // Rebuilds the good dictionary key by key into an empty one, leaving out the named key if remove
  // is set and otherwise giving it the new number. With ("type", 'aufx', false), for example, the
  // type changes while the version, subtype, manufacturer, name and data are carried over. On
  // removal the number is not used.
  auto edited = [&](const char* key, uint32_t number, bool remove) {
    AUStateDict source, copy;
    EXPECT_TRUE(source.Decode(good.data(), good.size()));
    for (const char* k : {"version", "type", "subtype", "manufacturer"})
    {
      uint32_t value = 0;
      if (remove && std::string(k) == key) continue;
      if (source.GetNumber(k, &value)) copy.SetNumber(k, std::string(k) == key ? number : value);
    }
    std::string name;
    std::vector<uint8_t> data;
    if (source.GetString("name", &name) && !(remove && std::string(key) == "name"))
      copy.SetString("name", name.c_str());
    if (source.GetData("data", &data) && !(remove && std::string(key) == "data"))
      copy.SetData("data", data.data(), static_cast<int>(data.size()));
    std::vector<uint8_t> bytes;
    copy.Encode(&bytes);
    return bytes;
  };
  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
    OSStatus status;
  };
  // The statuses fall into two groups. Dictionaries that decode but lack a key or belong to
  // another component give kAUErr_InvalidFile; bytes that do not decode at all give
  // kAUErr_InvalidPropertyValue. Dropping the last byte is enough to land in the second group.
  const Case cases[] = {
      {"other subtype", edited("subtype", AU_FOURCC('x', 'x', 'x', 'x'), false), kAUErr_InvalidFile},
      {"other maker", edited("manufacturer", 0, false), kAUErr_InvalidFile},
      {"effect type", edited("type", AU_FOURCC('a', 'u', 'f', 'x'), false), kAUErr_InvalidFile},
      {"no version", edited("version", 0, true), kAUErr_InvalidFile},
      {"no name", edited("name", 0, true), kAUErr_InvalidFile},
      {"no data", edited("data", 0, true), kAUErr_InvalidFile},
      {"garbage", std::vector<uint8_t>(64, 0xAB), kAUErr_InvalidPropertyValue},
      {"empty", std::vector<uint8_t>(), kAUErr_InvalidPropertyValue},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), kAUErr_InvalidPropertyValue},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // data() of an empty vector may be null, and a null pointer is refused earlier with
    // kAUErr_BadParam, as checked after the loop. A pointer to a real byte with a size of 0 lets
    // the empty case reach the decoder.
    const uint8_t none = 0;
    EXPECT_EQ(au.SetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, c.bytes.empty() ? &none : c.bytes.data(),
                             static_cast<UInt32>(c.bytes.size())),
              c.status);
    Float32 value = kNaN;
    ASSERT_EQ(au.GetParameter(kVolumeParam, &value), noErr);
    EXPECT_EQ(value, info.maxValue);
    AUPreset current{};
    ASSERT_EQ(au.Get(kAUProp_CurrentPreset, &current), noErr);
    EXPECT_EQ(current.presetNumber, 1);
  }
  EXPECT_EQ(au.SetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, nullptr, 10), kAUErr_BadParam);
  // The unedited dictionary is accepted at the end and brings the minimum back, which proves that
  // the edits above caused the refusals and not something all the copies shared.
  EXPECT_EQ(SetClassInfo(au, good), noErr);
  Float32 value = kNaN;
  ASSERT_EQ(au.GetParameter(kVolumeParam, &value), noErr);
  EXPECT_EQ(value, info.minValue);
}

// A dictionary whose "data" is too short for the state reader names a preset all the same; the
// refusal comes before that preset is restored, so neither the preset nor any parameter
// changes. One byte more and both change.
TEST(HostContract, ShortStateDataIsRefusedBeforeThePresetChanges)
{
  BundleInstance au;
  AUPreset preset{};
  preset.presetNumber = 3;
  ASSERT_EQ(au.Set(kAUProp_CurrentPreset, preset), noErr);
  // The state is saved under preset 3 and the unit then moves to preset 1, so the name inside the
  // dictionary differs from the current selection and a restore that came too early can be seen.
  const std::vector<uint8_t> saved = ClassInfo(au);
  preset.presetNumber = 1;
  ASSERT_EQ(au.Set(kAUProp_CurrentPreset, preset), noErr);
  std::vector<Float32> before(kNumParams);
  for (UInt32 id = 0; id < kNumParams; ++id) ASSERT_EQ(au.GetParameter(id, &before[id]), noErr);

  AUStateDict source;
  ASSERT_TRUE(source.Decode(saved.data(), saved.size()));
  std::vector<uint8_t> data;
  ASSERT_TRUE(source.GetData("data", &data));
  ASSERT_EQ(data.size(), 220u);
  // Each call works on its own copy, so the source stays whole, and the copy still names preset 3.
  // Shortening happens through the length alone: the first length bytes of the 220 are stored.
  auto withData = [&](size_t length) {
    AUStateDict copy = source;
    copy.SetData("data", data.data(), static_cast<int>(length));
    std::vector<uint8_t> bytes;
    copy.Encode(&bytes);
    return bytes;
  };

  // The limit lies between 204 and 205 bytes. The full block is 220, so the reader accepts one
  // that lacks up to 15 bytes at its end and refuses the first that lacks 16.
  EXPECT_EQ(SetClassInfo(au, withData(204)), kAUErr_InvalidPropertyValue);
  AUPreset current{};
  ASSERT_EQ(au.Get(kAUProp_CurrentPreset, &current), noErr);
  EXPECT_EQ(current.presetNumber, 1) << "the named preset was restored although the state was refused";
  for (UInt32 id = 0; id < kNumParams; ++id)
  {
    Float32 value = kNaN;
    ASSERT_EQ(au.GetParameter(id, &value), noErr);
    EXPECT_EQ(value, before[id]) << "parameter " << id;
  }

  EXPECT_EQ(SetClassInfo(au, withData(205)), noErr);
  ASSERT_EQ(au.Get(kAUProp_CurrentPreset, &current), noErr);
  EXPECT_EQ(current.presetNumber, 3);
}

// ---- what reaches the instrument, in which order, under which lock ------------------------------

TEST(HostContract, InitializeRunsEveryParameterChangeOnceInOrderAndBuildsNoTable)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  plug.checkMutex = true;
  ASSERT_EQ(au.Initialize(), noErr);
  std::vector<int> expected;
  for (int i = 0; i < kNumParams; ++i) expected.push_back(i);
  // The whole list is compared, so a handler that ran twice, was left out or came out of order
  // fails, not just a wrong total.
  EXPECT_EQ(plug.Indices(Event::kParamChange), expected);
  for (const auto& r : plug.records) EXPECT_TRUE(r.mutexHeld);
  EXPECT_EQ(plug.Count(Event::kReset), 0) << "initialising calls no reset";
  EXPECT_EQ(plug.Count(Event::kActivate), 1);
  EXPECT_EQ(plug.records.back().event, Event::kActivate) << "OnActivate(true) after the parameters";
  // From here on the checks show what Initialize leaves undone: no rate for the tables, no table
  // in memory, and the instrument not ready. That work waits for the first reset, so a host that
  // initialises and renders at once gets silence.
  EXPECT_TRUE(plug.IsActive());
  EXPECT_FALSE(plug.mTablesValid);
  EXPECT_EQ(plug.mTblSampleRate, 0.0);
  for (int g = 0; g < kNumGenerators; ++g) EXPECT_EQ(plug.mWaveTbl[g], nullptr);
  EXPECT_FALSE(plug.mReady);

  // Clearing the records lets the size check below count what Uninitialize alone sends, which is
  // one deactivation.
  plug.records.clear();
  ASSERT_EQ(au.Uninitialize(), noErr);
  EXPECT_FALSE(plug.IsActive());
  ASSERT_EQ(plug.records.size(), 1u);
  EXPECT_EQ(plug.records[0].event, Event::kDeactivate);
}

TEST(HostContract, InitializeRefusesAChannelLayoutOtherThanNoneInTwoOut)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  // A format with one channel can be stored and is turned down only when the unit is initialised,
  // whereas zero channels are refused at once. The refusal also has to come before any parameter
  // handler runs, which the count of 0 checks.
  ASSERT_EQ(au.SetStreamFormat(44100.0, 1), noErr);
  EXPECT_EQ(au.Initialize(), kAUErr_FormatNotSupported);
  EXPECT_EQ(plug.Count(Event::kParamChange), 0);
  EXPECT_FALSE(plug.IsActive());
  ASSERT_EQ(au.SetStreamFormat(44100.0, 2), noErr);
  ASSERT_EQ(au.Initialize(), noErr);
  EXPECT_EQ(au.SetStreamFormat(44100.0, 1), kAUErr_Initialized) << "not while initialised";
}

// A stream-format rate is stored only; the next reset builds for it. (An initialised unit takes
// no other format, so the format is set between an uninitialise and an initialise.)
TEST(HostContract, StreamFormatRateWaitsForTheNextReset)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  ASSERT_EQ(au.Initialize(), noErr);
  // The sample rate property resets at once, unlike the stream format, so the count goes to 1 and
  // the tables are built for 8000.
  ASSERT_EQ(au.SetSampleRate(8000.0), noErr);
  EXPECT_EQ(plug.Count(Event::kReset), 1);
  EXPECT_EQ(plug.mTblSampleRate, 8000.0);

  ASSERT_EQ(au.Uninitialize(), noErr);
  ASSERT_EQ(au.SetStreamFormat(11025.0), noErr);
  // Initialising adds no reset, so the two rates part here: the plug-in reports 11025 while its
  // tables still stand at 8000. The Reset below is what brings them together and raises the count
  // to 2.
  ASSERT_EQ(au.Initialize(), noErr);
  EXPECT_EQ(plug.Count(Event::kReset), 1);
  EXPECT_EQ(plug.mTblSampleRate, 8000.0);
  EXPECT_EQ(plug.GetSampleRate(), 11025.0);
  EXPECT_EQ(au.SampleRate(), 11025.0);

  ASSERT_EQ(au.Reset(), noErr);
  EXPECT_EQ(plug.Count(Event::kReset), 2);
  EXPECT_EQ(plug.mTblSampleRate, 11025.0);
}

TEST(HostContract, RenderBeforeTheFirstResetIsSilenceAndCountsBlocks)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  ASSERT_EQ(au.Initialize(), noErr);
  // The second block goes through the fast path and the others through the dispatcher. The counter
  // must still read 1, 2, 3, so both paths feed the same one. The buffers are made anew each time,
  // so every block has to write its own zeros.
  for (int block = 1; block <= 3; ++block)
  {
    std::vector<float> left(512, 0.5f), right(512, kNaN);
    ASSERT_EQ(au.Render(512, left.data(), right.data(), block == 2), noErr);
    EXPECT_EQ(plug.mBlockCounter, static_cast<uint32_t>(block));
    for (size_t s = 0; s < 512; ++s)
    {
      ASSERT_EQ(left[s], 0.0f);
      ASSERT_EQ(right[s], 0.0f);
    }
  }
  // Rendering marks the audio as started but does not make the instrument ready; a number of
  // silent blocks is no substitute for a reset.
  EXPECT_TRUE(plug.mAudioStarted);
  EXPECT_FALSE(plug.mReady);
}

// Each host call that reaches the instrument does so holding the plug-in mutex; the fast render
// too, since the framework's buffer work of a render happens under it.
TEST(HostContract, PluginMutexHeldWhereTheContractSays)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  // The unit is initialised and reset before the mutex is watched, so the render cases below run
  // on a ready instrument.
  ASSERT_EQ(au.Initialize(), noErr);
  ASSERT_EQ(au.SetSampleRate(8000.0), noErr);
  plug.checkMutex = true;

  struct Case
  {
    const char* what;
    std::function<OSStatus()> call;
    Event event;
    bool held;
  };
  std::vector<float> left(64), right(64);
  auto setFast = au.FastProc<AUSetParameterProc>(kAudioUnitSetParameterSelect);
  auto midiFast = au.FastProc<MusicDeviceMIDIEventProc>(kMusicDeviceMIDIEventSelect);
  AUPreset preset{};
  preset.presetNumber = 2;
  // The cases run in this order on one unit. Values that change nothing are used on purpose: 1024
  // is already the maximum, so it is accepted while initialised, and bypass is already off, yet
  // both must still reach the instrument as a reset. The fast procedures take the instrument's
  // address as their storage.
  const Case cases[] = {
      {"set parameter", [&] { return au.SetParameter(kSwellParam, 0.5f); }, Event::kParamChange, true},
      {"fast set parameter", [&] { return setFast(&plug, kSwellParam, kAUScope_Global, 0, 0.25f, 0); },
       Event::kParamChange, true},
      {"preset", [&] { return au.Set(kAUProp_CurrentPreset, preset); }, Event::kParamChange, true},
      {"reset", [&] { return au.Reset(); }, Event::kReset, true},
      {"sample rate", [&] { return au.SetSampleRate(8000.0); }, Event::kReset, true},
      {"max frames (unchanged while initialised)", [&] { return au.SetMaxFrames(1024); }, Event::kReset, true},
      {"bypass", [&] { return au.SetBypass(0); }, Event::kReset, true},
      {"MIDI event", [&] { return au.MidiEvent(0x90, 60, 100); }, Event::kMidi, true},
      {"fast MIDI event", [&] { return midiFast(&plug, 0x80, 60, 0, 0); }, Event::kMidi, true},
      {"render", [&] { return au.Render(64, left.data(), right.data()); }, Event::kRender, true},
      {"fast render", [&] { return au.Render(64, left.data(), right.data(), true); }, Event::kRender, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Without this, an event left from an earlier case could satisfy the count. The count itself
    // is needed because the loop after it would pass without checking anything if no record
    // matched.
    plug.records.clear();
    ASSERT_EQ(c.call(), noErr);
    ASSERT_GE(plug.Count(c.event), 1);
    for (const auto& r : plug.records)
    {
      if (r.event == c.event)
      {
        EXPECT_EQ(r.mutexHeld, c.held);
      }
    }
  }
}

// The host's value reaches the bound controls before the instrument's change handler.
TEST(HostContract, SetParameterPushesToControlsThenChangesTheInstrument)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  auto* control = new entrytest::CountingControl(&plug, kSwellParam);
  plug.GetGUI()->AttachControl(control);
  const IParam* param = plug.GetParam(kSwellParam);
  const float target = static_cast<float>(param->GetMax());
  ASSERT_EQ(au.SetParameter(kSwellParam, target), noErr);
  // At least two records are needed, or the first and the last checked below could be the same
  // one.
  ASSERT_GE(plug.records.size(), 2u);
  EXPECT_EQ(plug.records[0].event, Event::kControlValue);
  EXPECT_EQ(plug.records[0].index, kSwellParam);
  EXPECT_EQ(plug.records.back().event, Event::kParamChange);
  EXPECT_EQ(plug.records.back().index, kSwellParam);
  // The two sides see different scales: the control gets the value mapped by GetNormalized, while
  // the parameter keeps the host's value as Constrain returns it.
  EXPECT_EQ(control->shown, param->GetNormalized(target)) << "controls get the normalised value";
  EXPECT_EQ(param->Value(), param->Constrain(target));

  plug.records.clear();
  ASSERT_EQ(au.SetParameter(kSwellParam, kNaN), noErr);
  EXPECT_EQ(param->Value(), param->GetMin());
  EXPECT_EQ(plug.Indices(Event::kParamChange), std::vector<int>{kSwellParam});
  plug.records.clear();
  EXPECT_EQ(au.SetParameter(kNumParams, 0.0f), kAUErr_InvalidParameter);
  EXPECT_TRUE(plug.records.empty()) << "a refused index reaches nothing";
}

TEST(HostContract, MidiEventReachesTheInstrumentAsAMessage)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  // Status 0x93 is not plain 0x90, so the low four bits have to survive into the message, and the
  // offset of 17 has to arrive with it.
  ASSERT_EQ(au.MidiEvent(0x93, 61, 99, 17), noErr);
  EXPECT_EQ(plug.lastMidi.mOffset, 17);
  EXPECT_EQ(plug.lastMidi.mStatus, 0x93);
  EXPECT_EQ(plug.lastMidi.mData1, 61);
  EXPECT_EQ(plug.lastMidi.mData2, 99);
  plug.records.clear();
  // Read as a signed 32-bit number this offset would be -16 and look smaller than any block
  // length. It has to be refused as the huge unsigned value it is.
  EXPECT_EQ(au.MidiEvent(0xB0, 7, 1, 0xFFFFFFF0u), kAUErr_BadParam);
  EXPECT_EQ(plug.Count(Event::kMidi), 0) << "an offset past the next render reaches nothing";
  EXPECT_EQ(au.Call(kMusicDeviceStartNoteSelect), noErr);
  EXPECT_EQ(plug.Count(Event::kMidi), 0) << "start note is dropped";
}

// A bypassed render still reaches the instrument (which so plays the MIDI of the block), but
// the host's buffers get zeros.
TEST(HostContract, BypassedRenderPlaysOutOfEarshot)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  ASSERT_EQ(au.Initialize(), noErr);
  ASSERT_EQ(au.SetBypass(1), noErr);
  // Initialize causes no reset, so the one counted here comes from switching bypass on.
  EXPECT_EQ(plug.Count(Event::kReset), 1) << "bypass resets";
  std::vector<float> left(64, 0.5f), right(64, 0.5f);
  ASSERT_EQ(au.Render(64, left.data(), right.data()), noErr);
  // This record tells a render that ran and was then silenced from one that was skipped; the zeros
  // below would look the same in both cases.
  EXPECT_EQ(plug.Count(Event::kRender), 1);
  EXPECT_EQ(left[63], 0.0f);
  EXPECT_EQ(right[63], 0.0f);
  plug.records.clear();
  ASSERT_EQ(au.SetBypass(0), noErr);
  ASSERT_EQ(au.Render(64, left.data(), right.data()), noErr);
  EXPECT_EQ(plug.Count(Event::kRender), 1);
}

// ---- no exception leaves an entry --------------------------------------------------------------

TEST(HostContract, ExceptionsInsideTheInstrumentComeBackAsErrors)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  plug.throwOnParamChange = true;
  // Initialize runs the handler of every parameter, so the throw happens in the middle of it. It
  // has to come back as a status and leave the unit inactive, and the later Initialize with the
  // flag cleared must succeed.
  EXPECT_EQ(au.Initialize(), kAUErr_Internal);
  EXPECT_EQ(au.SetParameter(0, 1.0f), kAUErr_Internal);
  auto setFast = au.FastProc<AUSetParameterProc>(kAudioUnitSetParameterSelect);
  // The fast procedure is entered without the dispatcher, so it must stop the exception itself.
  // The same goes for the fast render and the fast MIDI event below.
  EXPECT_EQ(setFast(&plug, 0, kAUScope_Global, 0, 1.0f, 0), kAUErr_Internal);
  // A mutex left locked by the throw would block the next call from another thread, such as a
  // render. Calls from this same thread might not notice, so the lock is asked about directly.
  EXPECT_FALSE(entrytest::HeldByCaller(&plug.mMutex)) << "the mutex is released on the way out";
  EXPECT_FALSE(plug.IsActive()) << "a failed initialisation leaves the unit uninitialised";
  plug.throwOnParamChange = false;
  ASSERT_EQ(au.Initialize(), noErr);

  plug.throwOnRender = true;
  std::vector<float> left(64), right(64);
  EXPECT_EQ(au.Render(64, left.data(), right.data()), kAUErr_Internal);
  EXPECT_EQ(au.Render(64, left.data(), right.data(), true), kAUErr_Internal);
  plug.throwOnMidi = true;
  EXPECT_EQ(au.MidiEvent(0x90, 60, 1), kAUErr_Internal);
  auto midiFast = au.FastProc<MusicDeviceMIDIEventProc>(kMusicDeviceMIDIEventSelect);
  EXPECT_EQ(midiFast(&plug, 0x90, 60, 1, 0), kAUErr_Internal);
}

}  // namespace
