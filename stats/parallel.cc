#include "stats/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// More threads than this only wait for the disk.
constexpr unsigned kMaxThreads = 4;

}  // namespace

void ForEachInParallel(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t j = next++; j < count; j = next++) {
      work(j);
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  std::vector<std::jthread> helpers;
  try {
    for (unsigned t = 1; t < threads && t < count; ++t) {
      helpers.emplace_back(worker);
    }
  } catch (const std::system_error&) {
    // No room for another thread: the threads there are do the work.
  }
  worker();
}  // joins the helpers
