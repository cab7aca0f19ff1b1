#pragma once

// The library's shared state: how many of its objects are alive and how many locks hold it
// loaded. DllCanUnloadNow answers from these two counts.

namespace ov::com {

void ObjectCreated();
void ObjectDestroyed();
long ObjectCount();

void LockModule();
void UnlockModule();
long LockCount();

bool CanUnloadModule();

} // namespace ov::com
