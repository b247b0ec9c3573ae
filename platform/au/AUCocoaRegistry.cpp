// The class lookup by name behind the Cocoa view factory: a bundle registers its factory
// classes when it is loaded; the host allocates one by the name the component reports.
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "au/AUCocoaUIBase.h"

namespace
{
struct Registry
{
  std::mutex lock;
  std::vector<std::pair<std::string, AUCocoaClassFactory>> classes;
};
Registry& GetRegistry()
{
  static Registry registry;
  return registry;
}
}  // namespace

bool AUCocoaRegisterClass(const char* className, AUCocoaClassFactory factory)
{
  if (!className || !factory) return false;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.classes.emplace_back(className, factory);
  return true;
}

extern "C" AUCocoaUIBase* AUCocoaAllocClass(const char* className)
{
  if (!className) return nullptr;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.lock);
  for (const auto& entry : registry.classes)
    if (entry.first == className) return entry.second();
  return nullptr;
}
