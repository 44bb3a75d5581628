// Spreading independent pieces of work over the machine's processors.
#pragma once

#include <cstddef>
#include <functional>

/// Calls `work(j)` once for every j in [0, count), on up to four threads (the
/// calling one included), and returns when every call has returned. `work`
/// must be safe to call from several threads at once for different j.
void ForEachInParallel(size_t count, const std::function<void(size_t)>& work);
