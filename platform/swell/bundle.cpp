// The bundle lookup by identifier: registered paths first, then the loaded shared objects
// that sit in a bundle. Any thread; one lock guards the registry.
#include "swell/bundle.h"

#include <link.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace
{
// Maps an identifier to a bundle directory. FindBundlePath copies a registered path out under the
// lock; failing that, dl_iterate_phdr calls VisitObject on the loaded objects, with a Search
// carrying the identifier in and the directory out. PlistNamesIdentifier settles each candidate
// from its Info.plist. The result of a scan is not stored, so the next lookup scans again.
struct Registry
{
  std::mutex lock;
  std::map<std::string, std::string> paths;
};
Registry& GetRegistry()
{
  // Built on the first call, so a registration made during another file's static initialisation
  // still finds it constructed.
  static Registry registry;
  return registry;
}

constexpr const char* kExecutableDir = "/Contents/MacOS/";

// Whether <bundle>/Contents/Info.plist gives the identifier as its CFBundleIdentifier.
bool PlistNamesIdentifier(const std::string& bundle, const std::string& bundleID)
{
  std::ifstream file(bundle + "/Contents/Info.plist");
  if (!file) return false;
  std::stringstream text;
  text << file.rdbuf();
  const std::string plist = text.str();
  const std::string key = "<key>CFBundleIdentifier</key>";
  const size_t at = plist.find(key);
  if (at == std::string::npos) return false;
  const size_t open = plist.find("<string>", at + key.size());
  // With no opening tag, open is npos and this search gives npos too; the test below must come
  // before start is computed.
  const size_t close = plist.find("</string>", open);
  if (open == std::string::npos || close == std::string::npos) return false;
  const size_t start = open + 8;
  return plist.compare(start, close - start, bundleID) == 0;
}

struct Search
{
  const std::string* bundleID;
  std::string found;
};

int VisitObject(dl_phdr_info* info, size_t /*size*/, void* data)
{
  Search* search = static_cast<Search*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  const std::string path = info->dlpi_name;
  const size_t at = path.rfind(kExecutableDir);
  // The library must sit directly in the directory: /a/B.bundle/Contents/MacOS/B gives
  // /a/B.bundle, while /a/B.bundle/Contents/MacOS/x/B is passed over.
  if (at == std::string::npos || path.find('/', at + std::string(kExecutableDir).size()) != std::string::npos) return 0;
  const std::string bundle = path.substr(0, at);
  if (!PlistNamesIdentifier(bundle, *search->bundleID)) return 0;
  search->found = bundle;
  // Non-zero ends dl_iterate_phdr's walk, so the first matching object wins.
  return 1;
}
}  // namespace

void RegisterBundlePath(const char* bundleID, const char* bundlePath)
{
  if (!bundleID || !bundlePath) return;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.paths[bundleID] = bundlePath;
}

bool FindBundlePath(const char* bundleID, std::string* bundlePath)
{
  if (!bundleID || !*bundleID || !bundlePath) return false;
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    auto entry = registry.paths.find(bundleID);
    if (entry != registry.paths.end())
    {
      *bundlePath = entry->second;
      return true;
    }
  }
  // The lock is already released here, so reading plists holds up no other registry user.
  const std::string id = bundleID;
  Search search{&id, std::string()};
  dl_iterate_phdr(VisitObject, &search);
  if (search.found.empty()) return false;
  *bundlePath = search.found;
  return true;
}
