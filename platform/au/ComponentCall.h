// Calling a component entry as a host does: the selector's arguments packed into the parameter
// block in their listed order. Shared by the host library and the tests that drive the entry.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "au/AUComponent.h"

// One argument word of the block: a number (the block's 32-bit values, widened or, unsigned,
// kept bit for bit on a 32-bit machine) or a pointer.
struct ComponentArg
{
  template <class T, class = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
  ComponentArg(T value) : word(static_cast<intptr_t>(value))
  {
  }
  template <class T>
  ComponentArg(T* pointer) : word(reinterpret_cast<intptr_t>(pointer))
  {
  }
  intptr_t word;
};

// More arguments than the block holds, or no entry, is a malformed call and is refused.
inline ComponentResult CallComponent(ComponentEntryProc entry, void* storage, int16_t selector,
                                     std::initializer_list<ComponentArg> args = {})
{
  if (!entry || args.size() > kComponentParamsMax) return kAUErr_BadParam;
  ComponentParameters params{};
  params.what = selector;
  params.paramCount = static_cast<int16_t>(args.size());
  int i = 0;
  for (ComponentArg arg : args) params.params[i++] = arg.word;
  return entry(&params, storage);
}
