/*
 * Forwards each CLock operation to the recursive platform mutex, which keeps the ownership and
 * nesting counts.
 */
#include "core/critical_section_lock.h"

CCriticalSectionLock::CCriticalSectionLock() = default;

CCriticalSectionLock::~CCriticalSectionLock() = default;

void CCriticalSectionLock::Lock() const {
  Mutex.Lock();
}

bool CCriticalSectionLock::TryLock(int32_t arg) const {
  static_cast<void>(arg);
  return Mutex.TryLock();
}

void CCriticalSectionLock::Unlock() const {
  Mutex.Unlock();
}
