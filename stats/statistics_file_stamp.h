// What identifies a statistics file's version without reading it: its name,
// size and modification time, as the directory listing reports them.
#pragma once

#include <cstdint>
#include <string>

struct StatisticsFileStamp {
  std::u16string Name;  ///< without the directory
  uint64_t Size = 0;
  int64_t ModificationTime = 0;  ///< nanoseconds since 1970

  friend bool operator==(const StatisticsFileStamp&, const StatisticsFileStamp&) = default;
};
