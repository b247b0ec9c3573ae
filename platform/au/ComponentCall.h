// Calling a component entry as a host does: the selector's arguments packed into the parameter
// block in their listed order. Shared by the host library and the tests that drive the entry.
#pragma once

#include <initializer_list>

#include "au/AUComponent.h"

// More arguments than the block holds, or no entry, is a malformed call and is refused.
inline ComponentResult CallComponent(ComponentEntryProc entry, void* storage, int16_t selector,
                                     std::initializer_list<intptr_t> args = {})
{
  if (!entry || args.size() > kComponentParamsMax) return kAUErr_BadParam;
  ComponentParameters params{};
  params.what = selector;
  params.paramCount = static_cast<int16_t>(args.size());
  int i = 0;
  for (intptr_t arg : args) params.params[i++] = arg;
  return entry(&params, storage);
}
