/*
 * Support code for the end-to-end tests. It builds child environments that keep this process's
 * sanitizer options, and writes statistics files byte for byte in little-endian order, checking
 * the files the program wrote against the same layout. It also rebuilds lines the program prints
 * and provides a gtest fixture. The fixture gives each test a fresh temporary directory, runs the
 * program there through RunProgram, and snapshots the directory. Dir is set in SetUp, so the file
 * helpers and runs depend on it. TearDown removes both the temporary directory and the shared
 * folder, so the next SetUp finds no leftover.
 */
#include "e2e_support.h"

#include <stdlib.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

#ifndef KESTO_TEST_APPDATA_DIR
#error "KESTO_TEST_APPDATA_DIR must name the data directory of the program under test"
#endif

namespace e2e {
namespace fs = std::filesystem;

// The given entries come first, then each sanitizer variable that is set here, so a sanitized
// program run under this environment keeps its options; unset variables are skipped.
Environment Env(std::vector<std::string> entries) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      entries.push_back(std::string(name) + "=" + value);
    }
  }
  return entries;
}

Environment Utf8Environment() {
  return Env({"LANG=C.UTF-8"});
}

// Each case pairs a label with its environment. The LC_ALL=C case also sets LANG=C.UTF-8, so
// LC_ALL must win over LANG. "no locale variables" carries only the sanitizer options Env adds.
std::vector<std::pair<std::string, Environment>> LocaleEnvironments() {
  return {
      {"LANG=C.UTF-8", Env({"LANG=C.UTF-8"})},         {"LANG=C", Env({"LANG=C"})},
      {"LC_ALL=C", Env({"LC_ALL=C", "LANG=C.UTF-8"})}, {"no locale variables", Env({})},
      {"LC_ALL=POSIX", Env({"LC_ALL=POSIX"})},
  };
}

// Built from the compile-time data directory; the #error above stops the build when it is not
// defined.
std::string SharedFolder() {
  return std::string(KESTO_TEST_APPDATA_DIR) + "/kesto";
}

// ----- statistics files -----

namespace {

// Least significant byte first: 0x01020304 appends 04 03 02 01.
void AppendUint32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Reads the four bytes from the last to the first, so bytes[offset] ends up lowest; the inverse of
// AppendUint32. The caller must keep offset + 4 within bytes, which IsStatFile ensures by checking
// the total size first.
uint32_t Uint32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
  }
  return value;
}

// The same for eight bytes, giving the raw bits of a stored double.
uint64_t Uint64At(const std::string& bytes, size_t offset) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
  }
  return value;
}

// Each byte becomes two uppercase hex digits and a space, e.g. "A" gives "41 "; the four-byte
// buffer fits "FF " and its terminator.
std::string Hex(std::string_view bytes) {
  std::string out;
  char buffer[4];
  for (const char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned>(static_cast<uint8_t>(c)));
    out += buffer;
  }
  return out;
}

}  // namespace

// The layout is a 16-byte header, then for each table a 12-byte block header and 12 bytes per
// entry. The tag is cut or padded with NULs to four bytes, so "DEU" is stored as D E U 00. The
// header count is the sum over all three tables, and n * 2 gives the block flags 0, 2 and 4.
std::string StatFile(std::string_view tag, int32_t charsetId, const Tables& tables) {
  std::string out = "STAT";
  std::string tagBytes(tag.substr(0, 4));
  tagBytes.resize(4, '\0');
  out += tagBytes;
  AppendUint32(out, static_cast<uint32_t>(charsetId));
  AppendUint32(out, static_cast<uint32_t>(tables[0].size() + tables[1].size() + tables[2].size()));
  for (uint32_t n = 0; n < 3; ++n) {
    out += "STBL";
    AppendUint32(out, n * 2);
    AppendUint32(out, static_cast<uint32_t>(tables[n].size()));
    for (const Entry& entry : tables[n]) {
      AppendUint32(out, entry.Key);
      // bit_cast keeps the exact bits, including infinities and NaNs; low word then high word
      // stores the whole double little-endian.
      const auto bits = std::bit_cast<uint64_t>(entry.Value);
      AppendUint32(out, static_cast<uint32_t>(bits));
      AppendUint32(out, static_cast<uint32_t>(bits >> 32));
    }
  }
  return out;
}

::testing::AssertionResult IsStatFile(const std::string& bytes, std::string_view tag,
                                      int32_t charsetId, const ExpectedTables& tables) {
  size_t total = 0;
  for (const auto& table : tables) {
    total += table.size();
  }
  // 16 header bytes plus three 12-byte block headers make 52, plus 12 per entry: three entries
  // give 88. Checking the size first keeps every later read in bounds.
  const size_t size = 52 + 12 * total;
  if (bytes.size() != size) {
    return ::testing::AssertionFailure()
           << "size " << bytes.size() << ", expected " << size << ": " << Hex(bytes);
  }
  // The tag is appended as given, unpadded, so it must hold exactly four bytes, NULs included, or
  // the header comparison fails.
  std::string header = "STAT";
  header += tag;
  AppendUint32(header, static_cast<uint32_t>(charsetId));
  AppendUint32(header, static_cast<uint32_t>(total));
  if (bytes.compare(0, 16, header) != 0) {
    return ::testing::AssertionFailure()
           << "header " << Hex(bytes.substr(0, 16)) << ", expected " << Hex(header);
  }
  size_t offset = 16;
  for (uint32_t n = 0; n < 3; ++n) {
    std::string blockHeader = "STBL";
    AppendUint32(blockHeader, n * 2);
    AppendUint32(blockHeader, static_cast<uint32_t>(tables[n].size()));
    if (bytes.compare(offset, 12, blockHeader) != 0) {
      return ::testing::AssertionFailure()
             << "block " << n << " header " << Hex(bytes.substr(offset, 12)) << ", expected "
             << Hex(blockHeader);
    }
    offset += 12;
    // Entries may come in any order within a block; a key seen twice fails instead of overwriting
    // the first value.
    std::map<uint32_t, uint64_t> found;
    for (size_t i = 0; i < tables[n].size(); ++i, offset += 12) {
      if (!found.emplace(Uint32At(bytes, offset), Uint64At(bytes, offset + 4)).second) {
        return ::testing::AssertionFailure()
               << "block " << n << " holds key " << Uint32At(bytes, offset) << " twice";
      }
    }
    std::map<uint32_t, uint64_t> expected;
    for (const Share& share : tables[n]) {
      // The expected value is Count / Total computed in double, e.g. {key, 1, 4} gives 0.25. The
      // program's value must match it bit for bit.
      const double value = static_cast<double>(share.Count) / static_cast<double>(share.Total);
      expected.emplace(share.Key, std::bit_cast<uint64_t>(value));
    }
    // Comparing bit patterns rather than doubles makes 0.0 and -0.0 differ, and makes a NaN match
    // only a NaN with the same bits.
    if (found != expected) {
      std::ostringstream message;
      message << "block " << n << " entries (key: value):";
      for (const auto& [key, bits] : found) {
        message << " 0x" << std::hex << key << std::dec << ": " << std::bit_cast<double>(bits);
      }
      message << "; expected:";
      for (const auto& [key, bits] : expected) {
        message << " 0x" << std::hex << key << std::dec << ": " << std::bit_cast<double>(bits);
      }
      return ::testing::AssertionFailure() << message.str();
    }
  }
  return ::testing::AssertionSuccess();
}

// Each expected file is checked in after and then dropped from copies of both trees, so any other
// file added, removed or changed makes the final comparison fail. A missing file is reported and
// skipped, but its name is still dropped from the expected side.
void ExpectFiles(const FileTree& before, const FileTree& after,
                 const std::map<std::string, ExpectedStat>& written) {
  FileTree unchanged = after;
  for (const auto& [name, stat] : written) {
    const auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << "missing the file " << name << "; the directory holds:\n" << Describe(after);
      continue;
    }
    EXPECT_TRUE(IsStatFile(found->second, stat.Tag, stat.CharsetId, stat.Tables)) << name;
    unchanged.erase(name);
  }
  FileTree expected = before;
  for (const auto& [name, stat] : written) {
    expected.erase(name);
  }
  EXPECT_EQ(unchanged, expected) << "the other files, after:\n"
                                 << Describe(unchanged) << "expected:\n"
                                 << Describe(expected);
}

// ----- texts the program prints -----

::testing::AssertionResult IsUsageText(const std::string& out) {
  // The text is split into a fixed first line, a credit line whose wording is free, and a fixed
  // remainder.
  const std::string first =
      "Experimental text analyzer tool for language and character encoding detection.\n";
  const std::string rest =
      "Usage: kestoanalyzer.exe [/collect | /analyze] [options]\n\n"
      "GENERATION\n\n"
      "/collect <file>\t\tCollecting statistical data from given text file.\n"
      "/language <language>\tISO 3 letter language code. Default is ENG.\n"
      "/charset <code>\t\tCharacter set of the text file. Default is iso-8859-15.\n"
      "/threshold <percent>\tThrow threshold for statistics. Default is 0.003%.\n"
      "/ignore <file>\t\tFile that contains characters to be ignored.\n"
      "\nANALYZATION\n\n"
      "/detect <file>\t\tAnalyzes the given text file. Detecting possible languages and "
      "character sets.\n"
      "/weights <w1,w2,w3>\tWeight factors for char sequences. Default is 1,50,100.\n"
      "\n"
      "Examples:\n\n"
      "Following command will build stats file by analyzing \"german.txt\", settings language "
      "to \"german\" with iso-8859-1 character encoding.\n\n"
      "kestoanalyzer /collect german.txt /charset iso-8859-1 /language deu\n\n"
      "Following command tries to detect language and charset of the given text file.\n\n"
      "kestoanalyzer /detect blabla.txt\n";
  if (out.compare(0, first.size(), first) != 0) {
    return ::testing::AssertionFailure() << "the first line differs:\n" << out;
  }
  const size_t creditEnd = out.find('\n', first.size());
  // The credit line must end in a newline and hold at least one character before it.
  if (creditEnd == std::string::npos || creditEnd == first.size()) {
    return ::testing::AssertionFailure() << "no credit line:\n" << out;
  }
  const std::string credit = out.substr(first.size(), creditEnd + 1 - first.size());
  // A tab or a percent sign anywhere in the credit line rejects it.
  if (credit.find('\t') != std::string::npos || credit.find('%') != std::string::npos) {
    return ::testing::AssertionFailure() << "odd credit line: " << credit;
  }
  if (out.substr(creditEnd + 1) != rest) {
    return ::testing::AssertionFailure() << "after the credit line, got:\n"
                                         << out.substr(creditEnd + 1) << "\nexpected:\n"
                                         << rest;
  }
  return ::testing::AssertionSuccess();
}

// Bytes 0x80 and up become two-byte sequences, e.g. 0xE9 gives C3 A9; a byte never exceeds 0xFF,
// so two bytes always suffice.
std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

// Names shorter than 15 characters are right-aligned in 15 columns; longer ones are kept whole.
// "ISO-8859-15" gets four spaces, and 100 prints as "100.0000", which matches kFallbackLine.
std::string DetectedLine(std::string_view charsetName, std::string_view tag, double percentage) {
  std::string line = "Detected: ";
  if (charsetName.size() < 15) {
    line.append(15 - charsetName.size(), ' ');
  }
  line += charsetName;
  line += " (" + Latin1ToUtf8(tag) + ") with ";
  char number[64];
  std::snprintf(number, sizeof number, "%8.4f", percentage);
  line += number;
  line += "%\n";
  return line;
}

std::string WithoutNanSigns(std::string text) {
  // The replacement keeps the field width. The search resumes at the replaced spot, which now
  // reads " nan", so it cannot match again.
  for (size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at)) {
    text.replace(at, 4, " nan");
  }
  return text;
}

// ----- the fixture -----

void CE2eTest::SetUp() {
  // mkdtemp rewrites the XXXXXX in place and needs a writable buffer. Dir is set only on success,
  // so TearDown skips removal when creation failed.
  std::string pattern = (fs::temp_directory_path() / "kesto-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    FAIL() << "cannot create a temporary directory";
  }
  Dir = pattern;
  // symlink_status makes a dangling link count as a leftover. It is removed before failing so
  // later tests start clean.
  if (fs::exists(fs::symlink_status(SharedFolder()))) {
    fs::remove_all(SharedFolder());
    FAIL() << "an earlier test left " << SharedFolder();
  }
}

void CE2eTest::TearDown() {
  // The error_code overloads keep cleanup from throwing; the final check confirms the shared
  // folder is gone.
  std::error_code ignored;
  if (!Dir.empty()) {
    fs::remove_all(Dir, ignored);
  }
  fs::remove_all(SharedFolder(), ignored);
  EXPECT_FALSE(fs::exists(fs::symlink_status(SharedFolder())));
}

ProgramResult CE2eTest::Run(std::vector<std::string> arguments, Environment environment) {
  return RunIn("", std::move(arguments), std::move(environment));
}

ProgramResult CE2eTest::RunIn(const std::string& directory, std::vector<std::string> arguments,
                              Environment environment) {
  ProgramRun run;
  run.Arguments = std::move(arguments);
  // An empty directory means the test directory itself.
  run.WorkingDirectory = directory.empty() ? Dir : PathOf(directory);
  run.Environment = std::move(environment);
  return RunProgram(run);
}

ProgramResult CE2eTest::RunWithInput(std::vector<std::string> arguments, std::string input) {
  ProgramRun run;
  run.Arguments = std::move(arguments);
  run.WorkingDirectory = Dir;
  // Input runs always use the UTF-8 environment.
  run.Environment = Utf8Environment();
  run.StandardInput = std::move(input);
  return RunProgram(run);
}

// StatFile pads "DEU" and "RUS" with a NUL, while "XYZW" fills all four tag bytes.
void CE2eTest::WriteThreeModels() const {
  WriteFile(
      "ISO-8859-1.DEU.dat",
      StatFile("DEU", 0,
               {{{{Key('a'), 0.5}}, {{Key('a', 'a'), 0.25}}, {{Key('a', 'a', 'a'), 0.125}}}}));
  WriteFile("KOI8-R.RUS.dat",
            StatFile("RUS", 50, {{{{Key('a'), 0.25}}, {{Key('a', 'a'), 0.5}}, {}}}));
  WriteFile("Windows-1252.XYZW.dat", StatFile("XYZW", 18, {{{{Key('b'), 1.0}}, {}, {}}}));
  WriteFile("a.txt", "aaaaaaaa");
  WriteFile("b.txt", "bbbbbbbb");
}

std::string CE2eTest::PathOf(const std::string& relative) const {
  return Dir + "/" + relative;
}

void CE2eTest::WriteFile(const std::string& relative, std::string_view content) const {
  // trunc replaces any earlier content. A failed open or write throws, which ends the test.
  std::ofstream file(PathOf(relative), std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) {
    throw std::runtime_error("cannot write " + relative);
  }
}

std::string CE2eTest::ReadFile(const std::string& relative) const {
  // Reads the whole file as raw bytes; a file that cannot be opened throws.
  std::ifstream file(PathOf(relative), std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + relative);
  }
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void CE2eTest::MakeDirectory(const std::string& relative) const {
  // Missing parent directories are created too, and an existing directory is not an error.
  fs::create_directories(PathOf(relative));
}

FileTree CE2eTest::Snapshot() const {
  FileTree tree;
  // The suffixes keep a file, a directory and a link at one path apart, and the map gives a sorted
  // listing. The iterator does not descend into linked directories. Files above 1 MiB (1u << 20
  // bytes) are represented by a placeholder text.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Dir)) {
    // Lexically: resolving links would name a link by its target, or fail.
    const std::string relative = entry.path().lexically_relative(Dir).string();
    if (entry.is_symlink()) {
      tree[relative + "@"] = fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[relative + "/"] = "";
    } else if (!entry.is_regular_file()) {
      tree[relative + "|"] = "";  // a FIFO or the like: never opened
    } else if (entry.file_size() > (1u << 20)) {
      tree[relative] = "<" + std::to_string(entry.file_size()) + " bytes>";  // not read
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      tree[relative] = {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
  }
  return tree;
}

void CE2eTest::WriteSharedFile(const std::string& name, std::string_view content) const {
  // The shared folder is created on demand, and TearDown removes it.
  fs::create_directories(SharedFolder());
  std::ofstream file(SharedFolder() + "/" + name, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) {
    throw std::runtime_error("cannot write the shared file " + name);
  }
}

// For a file shown by its size only, the byte count printed is that of the placeholder text, not
// of the file.
std::string Describe(const FileTree& tree) {
  std::string out;
  for (const auto& [name, content] : tree) {
    out += "  " + name + " (" + std::to_string(content.size()) + " bytes)\n";
  }
  return out;
}

}  // namespace e2e
