// The image cache and the resource lookup: "img/bg.png" is the resource "bg" of type "png" in
// <bundle>/Contents/Resources/. Any thread: the lock is held for a lookup and a first decode,
// never while a control or a handler runs.
#include "lice/ImageCache.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "swell/bundle.h"

namespace
{
struct Cache
{
  std::mutex lock;
  std::map<int, std::unique_ptr<LiceImage>> images;
};
// Lives until the code holding it is unloaded (the bundle closed by its host, or the process
// ending); every image goes with it.
Cache& GetCache()
{
  static Cache cache;
  return cache;
}

std::string Lower(std::string text)
{
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Splits "img/bg.png" into "bg" and "png"; false when the name has no extension.
bool SplitName(const char* name, std::string* base, std::string* extension)
{
  const std::string full = name ? name : "";
  const size_t slash = full.rfind('/');
  const std::string last = slash == std::string::npos ? full : full.substr(slash + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  *base = last.substr(0, dot);
  *extension = last.substr(dot + 1);
  return true;
}

bool LoadResource(const char* bundleID, const char* name, LiceImage* image, std::string* why)
{
  std::string base, extension, bundle;
  if (!SplitName(name, &base, &extension))
  {
    *why = "the name has no extension";
    return false;
  }
  const std::string type = Lower(extension);
  if (type != "png" && type != "jpg")
  {
    *why = "only png and jpg images are read";
    return false;
  }
  if (!FindBundlePath(bundleID, &bundle))
  {
    *why = std::string("no bundle with the identifier \"") + (bundleID ? bundleID : "") + "\"";
    return false;
  }
  const std::string path = bundle + "/Contents/Resources/" + base + "." + extension;
  return DecodeImageFile(path, type, image, why);
}
}  // namespace

const LiceImage* CachedImage(int id, const char* bundleID, const char* name, std::string* why)
{
  Cache& cache = GetCache();
  std::lock_guard<std::mutex> lock(cache.lock);
  auto found = cache.images.find(id);
  if (found != cache.images.end()) return found->second.get();
  auto image = std::make_unique<LiceImage>();
  if (!LoadResource(bundleID, name, image.get(), why)) return nullptr;
  const LiceImage* kept = image.get();
  cache.images[id] = std::move(image);
  return kept;
}
