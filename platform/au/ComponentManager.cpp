// The operating system's side of a component instance: its storage and the delivery of
// parameter-change events to the host's listener.
#include "au/AUComponent.h"

extern "C" {
void* GetComponentInstanceStorage(ComponentInstance instance) { return instance ? instance->storage : nullptr; }

void SetComponentInstanceStorage(ComponentInstance instance, void* storage)
{
  if (instance) instance->storage = storage;
}

OSStatus AUEventListenerNotify(void* /*listener*/, void* /*object*/, const AudioUnitEvent* event)
{
  if (!event || !event->audioUnit) return kAUErr_BadParam;
  ComponentInstance instance = event->audioUnit;
  if (instance->listener) instance->listener(instance->listenerRefCon, event);
  return noErr;
}

}  // extern "C"
