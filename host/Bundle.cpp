// Opening a component bundle: reads and checks the registration in Contents/Info.plist, loads
// Contents/MacOS/<executable> privately (RTLD_LOCAL) once its ELF headers have been checked, and
// finds the entry points it names. Called on whichever thread opens a bundle. Once loaded, the
// library stays in the process (RTLD_NODELETE), as a plug-in bundle does in a real host: its
// process-wide state (the panel's image cache, the fonts of its drawing library) lives until
// the process ends.
#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "host/Host.h"
#include "host/LibraryCheck.h"
#include "host/Plist.h"

namespace orvhost
{

namespace
{

// Equals 1048576 bytes. Open refuses only sizes above it, so a property list of exactly this size
// is still read; the cap bounds how much goes into memory.
constexpr off_t kMaxPlistBytes = 1 << 20;

bool IsDirectory(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// stat follows symbolic links, so a link to a regular file passes. A path that cannot be examined
// gives false, just like one of the wrong kind.
bool IsRegularFile(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Kept apart from IsDirectory so that Open can report a missing path differently from one that is
// not a directory.
bool Exists(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The result is false in every case, so a caller can store its message and fail in one return
// statement. A null error drops the message.
bool SetError(std::string* error, const std::string& message)
{
  if (error) *error = message;
  return false;
}

// A C identifier: what an exported entry can be called.
bool IsSymbolName(const std::string& name)
{
  if (name.empty() || name.size() > 255) return false;
  for (size_t i = 0; i < name.size(); ++i)
  {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // A digit is accepted from the second character on: "a1" passes and "1a" does not. The ranges
    // are spelled out, so the locale has no influence.
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// A plain file name inside Contents/MacOS: no separators, not "." or "..".
bool IsPlainFileName(const std::string& name)
{
  // An embedded NUL is refused because c_str() would end the path there, and the file opened would
  // not be the one named.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// An absent optional key succeeds and leaves *out untouched, so the caller's initial value stands
// for "not given". A key that is present with another type fails even when it is optional.
bool GetString(const PlistValue& dict, const char* key, bool required, std::string* out, std::string* error)
{
  const PlistValue* value = dict.Find(key);
  if (!value) return !required || SetError(error, std::string("Info.plist: missing ") + key);
  if (value->kind != PlistValue::kString)
    return SetError(error, std::string("Info.plist: ") + key + " is not a string");
  *out = value->text;
  return true;
}

// Four printable characters, the first in the most significant byte.
bool GetFourCC(const PlistValue& dict, const char* key, uint32_t* out, std::string* error)
{
  std::string text;
  if (!GetString(dict, key, true, &text, error)) return false;
  // The length is tested first and carried through the loop, so an empty or five-character text
  // fails whatever it holds. Spaces count as printable, which lets a code be padded to four
  // characters.
  bool printable = text.size() == 4;
  for (char c : text) printable = printable && c >= 0x20 && c <= 0x7E;
  if (!printable)
    return SetError(error, std::string("Info.plist: ") + key + " \"" + text + "\" is not a four-character code");
  *out = AU_FOURCC(text[0], text[1], text[2], text[3]);
  return true;
}

// The chain stops at its first failure, so the message names the first bad entry in this order. By
// then *reg may be partly filled, which is why ReadRegistration passes a local.
bool GetComponent(const PlistValue& component, Registration* reg, std::string* error)
{
  if (component.kind != PlistValue::kDict) return SetError(error, "Info.plist: AudioComponents[0] is not a dict");
  if (!GetFourCC(component, "type", &reg->type, error) || !GetFourCC(component, "subtype", &reg->subtype, error) ||
      !GetFourCC(component, "manufacturer", &reg->manufacturer, error) ||
      !GetString(component, "name", true, &reg->name, error) ||
      !GetString(component, "factoryFunction", true, &reg->factoryFunction, error) ||
      !GetString(component, "viewFactoryFunction", false, &reg->viewFactoryFunction, error))
    return false;
  const PlistValue* version = component.Find("version");
  if (!version) return SetError(error, "Info.plist: missing version");
  // The range is tested before the narrowing cast, which would otherwise wrap: 4294967296 would
  // become version 0.
  if (version->kind != PlistValue::kInteger || version->integer < 0 || version->integer > 0xFFFFFFFFll)
    return SetError(error, "Info.plist: version is not an integer from 0 to 4294967295");
  reg->version = static_cast<uint32_t>(version->integer);
  if (!IsSymbolName(reg->factoryFunction))
    return SetError(error, "Info.plist: factoryFunction \"" + reg->factoryFunction + "\" is not a symbol name");
  // An absent view factory and an empty string are treated alike: both mean that the component has
  // no view entry.
  if (!reg->viewFactoryFunction.empty() && !IsSymbolName(reg->viewFactoryFunction))
    return SetError(error, "Info.plist: viewFactoryFunction \"" + reg->viewFactoryFunction + "\" is not a symbol name");
  return true;
}

}  // namespace

bool ReadRegistration(const std::string& plist, Registration* registration, std::string* error)
{
  *registration = Registration();
  PlistValue root;
  std::string why;
  if (!ParsePlist(reinterpret_cast<const uint8_t*>(plist.data()), plist.size(), &root, &why))
    return SetError(error, "bad Info.plist: " + why);
  if (root.kind != PlistValue::kDict) return SetError(error, "bad Info.plist: the top level is not a dict");
  // Filled locally and copied out only at the end, so after a failure the caller holds a default
  // Registration, never a mixture.
  Registration reg;
  if (!GetString(root, "CFBundleIdentifier", true, &reg.bundleID, error) ||
      !GetString(root, "CFBundleExecutable", true, &reg.executable, error))
    return false;
  if (reg.bundleID.empty()) return SetError(error, "Info.plist: CFBundleIdentifier is empty");
  if (!IsPlainFileName(reg.executable))
    return SetError(error, "Info.plist: CFBundleExecutable \"" + reg.executable + "\" is not a file name");
  const PlistValue* components = root.Find("AudioComponents");
  if (!components) return SetError(error, "Info.plist: missing AudioComponents");
  if (components->kind != PlistValue::kArray || components->items.empty())
    return SetError(error, "Info.plist: AudioComponents is not a non-empty array");
  // Only the first component is read; further array items are ignored.
  if (!GetComponent(components->items[0], &reg, error)) return false;
  *registration = reg;
  return true;
}

std::unique_ptr<Bundle> Bundle::Open(const std::string& path, std::string* error)
{
  auto refuse = [error](const std::string& message) {
    SetError(error, message);
    return std::unique_ptr<Bundle>();
  };
  if (!Exists(path)) return refuse("no such bundle: " + path);
  if (!IsDirectory(path)) return refuse("not a bundle (not a directory): " + path);
  const std::string plistPath = path + "/Contents/Info.plist";
  if (!IsRegularFile(plistPath)) return refuse("not a bundle (no Contents/Info.plist): " + path);
  struct stat info;
  if (stat(plistPath.c_str(), &info) != 0 || info.st_size > kMaxPlistBytes)
    return refuse("bad Info.plist: " + plistPath + " is larger than 1 MiB");

  std::ifstream file(plistPath, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string plist((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return refuse("cannot read " + plistPath);

  // The constructor is private, so make_unique could not call it. From here on each refusal
  // destroys the partly built bundle, and its destructor releases the library handle if there is
  // one.
  std::unique_ptr<Bundle> bundle(new Bundle);
  bundle->mPath = path;
  std::string why;
  if (!ReadRegistration(plist, &bundle->mRegistration, &why)) return refuse(plistPath + ": " + why);
  const Registration& reg = bundle->mRegistration;

  const std::string libraryPath = path + "/Contents/MacOS/" + reg.executable;
  if (!IsRegularFile(libraryPath)) return refuse("missing library: " + libraryPath);
  // This must come before dlopen, which already runs the library's initialisers while loading it.
  if (!CheckSharedLibrary(libraryPath, &why)) return refuse("not a loadable library: " + libraryPath + ": " + why);
  // Clears any older message, so that the reason read below belongs to this load.
  dlerror();
  // RTLD_NOW resolves every function reference during the load, so an undefined one is reported
  // here instead of stopping the process at its first call.
  bundle->mLibrary = dlopen(libraryPath.c_str(), RTLD_LOCAL | RTLD_NOW | RTLD_NODELETE);
  if (!bundle->mLibrary)
  {
    const char* reason = dlerror();
    return refuse("cannot load " + libraryPath + ": " + (reason ? reason : "unknown error"));
  }
  bundle->mEntry = reinterpret_cast<ComponentEntryProc>(dlsym(bundle->mLibrary, reg.factoryFunction.c_str()));
  if (!bundle->mEntry) return refuse("missing symbol: " + libraryPath + " does not export " + reg.factoryFunction);
  // With no view factory named, mViewEntry stays null and the bundle still opens; one that is
  // named must be exported.
  if (!reg.viewFactoryFunction.empty())
  {
    bundle->mViewEntry = reinterpret_cast<ComponentEntryProc>(dlsym(bundle->mLibrary, reg.viewFactoryFunction.c_str()));
    if (!bundle->mViewEntry)
      return refuse("missing symbol: " + libraryPath + " does not export " + reg.viewFactoryFunction);
  }
  return bundle;
}

Bundle::~Bundle()
{
  // The handle is null when Open gave up before or during the load. Closing gives back only this
  // reference: RTLD_NODELETE keeps the code mapped.
  if (mLibrary) dlclose(mLibrary);
}

// The path is fixed when this file is compiled; whether a bundle exists there is found out only by
// Open.
std::string DefaultBundlePath() { return ORVAX_BUILD_BUNDLE_DIR; }

}  // namespace orvhost
