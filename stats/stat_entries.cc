#include "stats/stat_entries.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace {

// A file is read in pieces of at most this size; an ordinary one (a few
// hundred KiB) in one read.
constexpr size_t kLargestPiece = size_t{4} << 20;

/// Walks the blocks after the header through pieces of the file in order.
class CBlockParser {
 public:
  explicit CBlockParser(CStatEntryReceiver& receiver) : Receiver(receiver) {}

  /// True once the third block has ended or parsing stopped.
  bool Done() const { return Finished; }

  /// Parses what it can of `data`, the bytes after the ones used so far;
  /// returns how many it used (the rest is a fragment to begin the next piece).
  size_t Parse(std::span<const uint8_t> data) {
    size_t at = 0;
    while (!Finished) {
      if (!InBlock) {
        if (data.size() - at < kStatBlockHeaderSize) {
          break;
        }
        if (DecodeUint32(data.data() + at) != kStatBlockMagic) {
          Finished = true;
          break;
        }
        Remaining = DecodeUint32(data.data() + at + 8);
        at += kStatBlockHeaderSize;
        InBlock = true;
        Receiver.BeginTable(Table, Remaining);
      }
      if (Remaining == 0) {
        InBlock = false;
        Finished = ++Table == kTableCount;
        continue;
      }
      const size_t whole = std::min<size_t>(Remaining, (data.size() - at) / kStatEntrySize);
      if (whole == 0) {
        break;
      }
      Receiver.TakeEntries(Table, data.subspan(at, whole * kStatEntrySize));
      at += whole * kStatEntrySize;
      Remaining -= static_cast<uint32_t>(whole);
    }
    return at;
  }

 private:
  CStatEntryReceiver& Receiver;
  int Table = 0;
  bool InBlock = false;
  uint32_t Remaining = 0;
  bool Finished = false;
};

}  // namespace

bool DecodeStatisticsHeader(std::span<const uint8_t> bytes, StatFileHeader& header) {
  uint8_t whole[kStatFileHeaderSize] = {};
  std::copy_n(bytes.data(), std::min(bytes.size(), kStatFileHeaderSize), whole);
  if (DecodeUint32(whole) != kStatFileMagic) {
    return false;
  }
  std::copy_n(whole + 4, 4, header.Language.Bytes.begin());
  header.CharsetId = static_cast<int32_t>(DecodeUint32(whole + 8));
  return true;
}

StatFileRead DecodeStatisticsEntries(std::span<const uint8_t> bytes, StatFileHeader& header,
                                     CStatEntryReceiver& receiver) {
  if (!DecodeStatisticsHeader(bytes, header)) {
    return StatFileRead::NotLoadable;
  }
  if (bytes.size() > kStatFileHeaderSize) {
    CBlockParser(receiver).Parse(bytes.subspan(kStatFileHeaderSize));
  }
  return StatFileRead::Loaded;
}

StatFileRead ReadStatisticsEntries(std::u16string_view path, std::vector<uint8_t>& buffer,
                                   StatFileHeader& header, CStatEntryReceiver& receiver) {
  platform::CInputFile file;
  if (!file.Open(path, platform::CInputFile::Links::Refuse)) {
    return StatFileRead::NotLoadable;
  }
  uint8_t head[kStatFileHeaderSize] = {};
  size_t got = 0;
  if (!file.Read(head, sizeof head, got)) {
    got = 0;
  }
  if (!DecodeStatisticsHeader(std::span(head, got), header)) {
    return StatFileRead::NotLoadable;
  }
  // One byte more than the body, so that the read that takes it also meets the end.
  const uint64_t body = file.Size() - std::min<uint64_t>(file.Size(), kStatFileHeaderSize);
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(body + 1, kLargestPiece));
  if (buffer.size() < piece + kStatEntrySize) {
    buffer.resize(piece + kStatEntrySize);  // kept for the next file: grown, never refilled
  }
  CBlockParser parser(receiver);
  size_t carried = 0;  // a fragment of the previous piece, moved to the front
  while (!parser.Done()) {
    size_t read = 0;
    if (!file.Read(buffer.data() + carried, piece, read)) {
      return StatFileRead::BodyUnreadable;
    }
    const size_t available = carried + read;
    const size_t used = parser.Parse(std::span(buffer.data(), available));
    if (read < piece) {
      break;  // the end of the file
    }
    carried = available - used;
    std::memmove(buffer.data(), buffer.data() + used, carried);
  }
  return StatFileRead::Loaded;
}
