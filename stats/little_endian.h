// Fixed-length numbers are encoded with the least significant byte first,
// whatever the host's byte order; a double is stored as its IEEE-754 binary64
// bit pattern, encoded like a 64-bit integer.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

inline void AppendUint16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendUint32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

inline void AppendUint64(std::vector<uint8_t>& out, uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

inline void AppendDouble(std::vector<uint8_t>& out, double value) {
  AppendUint64(out, std::bit_cast<uint64_t>(value));
}

inline uint16_t DecodeUint16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | in[1] << 8);
}

inline uint32_t DecodeUint32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

inline uint64_t DecodeUint64(const uint8_t* in) {
  // Written out byte by byte so that the compiler makes it one load.
  return static_cast<uint64_t>(in[0]) | static_cast<uint64_t>(in[1]) << 8 |
         static_cast<uint64_t>(in[2]) << 16 | static_cast<uint64_t>(in[3]) << 24 |
         static_cast<uint64_t>(in[4]) << 32 | static_cast<uint64_t>(in[5]) << 40 |
         static_cast<uint64_t>(in[6]) << 48 | static_cast<uint64_t>(in[7]) << 56;
}

inline double DecodeDouble(const uint8_t* in) {
  return std::bit_cast<double>(DecodeUint64(in));
}
