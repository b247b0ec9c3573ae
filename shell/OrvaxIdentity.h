// The component's identity. The bundle's registration (Info.plist, written by the build from
// the same values) must agree with it; a test checks that it does.
#pragma once

#include "au/AUComponent.h"

constexpr const char* kEffectName = "Orvanta";
constexpr const char* kProductName = "";
constexpr const char* kMfrName = "Quentrell";
// The product web page, opened from the about box; the about box image shows it (without the
// scheme) in its link zone.
constexpr const char* kProductWebPage = "https://quentrell.example/orvanta";
constexpr int kVendorVersion = 0x00010002;  // 1.0.2
constexpr int kUniqueID = static_cast<int>(AU_FOURCC('5', '1', '9', 'k'));
constexpr int kMfrID = static_cast<int>(AU_FOURCC('Q', 't', 'r', 'l'));
constexpr const char* kChannelIO = "0-2";  // no inputs, two outputs
constexpr int kLatency = 0;
constexpr bool kDoesMidi = true;
constexpr bool kDoesChunks = true;
constexpr bool kIsInstrument = true;

// The bundle identifier; its last two components are fixed, the domain is ours.
constexpr const char* kBundleID = "com.quentrell.audiounit.Orvax";
constexpr const char* kViewClassName = "Orvax_View";
constexpr const char* kViewDescription = "Orvanta View";
constexpr int kPanelWidth = 900;
constexpr int kPanelHeight = 546;
