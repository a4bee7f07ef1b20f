// The snapshots GameObject's walks work on (see GameObject.h): a walk records instance IDs first and
// re-resolves each one before using it, so a callback that destroys or moves components neither
// leaves the walk on a freed object nor makes it skip or repeat a live one. Shared by GameObject's
// aspect files.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Internal/ObjectModelChangeCount.h"

// Replaces out with the instance IDs of go's components, in list order.
void GameObject_CollectComponentIDs(const GameObject& go, dynamic_array<SInt32>& out);
// The component behind id when it still exists and still belongs to go; null otherwise.
Kovra::Component* GameObject_ResolveOwnedComponent(SInt32 id, const GameObject* go);
