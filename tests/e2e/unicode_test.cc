// The detect command on Unicode text: the form is named, the language ranked
// with each model scoring the text written in its own charset; anything not
// recognised as Unicode keeps the single-byte report.
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// Three statistics files, listed in this order, with single-byte entries only:
//   ISO-8859-1.DEU.dat    id 0,  DEU: {E4 (ä): 1, E9 (é): 1}
//   KOI8-R.RUS.dat        id 50, RUS: {C4 (д): 1}
//   Windows-1252.DEU.dat  id 18, DEU: {E4: 0.5}
// A text of n letters on one line is written with a line break: n + 1 bytes,
// n - 3 positions, each adding its letter's value once.
const std::string kFound =
    "Found 3 dat files...\n"
    "Using ./ISO-8859-1.DEU.dat...\n"
    "Using ./KOI8-R.RUS.dat...\n"
    "Using ./Windows-1252.DEU.dat...\n";

class UnicodeDetectTest : public CE2eTest {
 protected:
  void SetUp() override {
    CE2eTest::SetUp();
    WriteFile("ISO-8859-1.DEU.dat", StatFile("DEU", 0, {{{{0xE4, 1.0}, {0xE9, 1.0}}, {}, {}}}));
    WriteFile("KOI8-R.RUS.dat", StatFile("RUS", 50, {{{{0xC4, 1.0}}, {}, {}}}));
    WriteFile("Windows-1252.DEU.dat", StatFile("DEU", 18, {{{{0xE4, 0.5}}, {}, {}}}));
  }

  std::string Detect(const std::string& text) {
    WriteFile("text.txt", text);
    const ProgramResult result = Run({"/detect", "text.txt"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    return result.Out;
  }
};

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) {
    out += piece;
  }
  return out;
}

/// `text` (code points below U+10000) as UTF-16 or UTF-32, with the mark first when `mark`.
std::string Wide(std::u32string_view text, int width, bool bigEndian, bool mark) {
  std::string out;
  auto put = [&](char32_t c) {
    for (int k = 0; k < width; ++k) {
      out += static_cast<char>(c >> (8 * (bigEndian ? width - 1 - k : k)));
    }
  };
  if (mark) {
    put(0xFEFF);
  }
  for (char32_t c : text) {
    put(c);
  }
  return out;
}

struct FormCase {
  const char* Name;
  std::string Text;
  std::string Report;
};

TEST_F(UnicodeDetectTest, NamesEveryFormAndRanksOneLinePerLanguage) {
  const std::u32string russian = U"дддддддд";  // 8 letters: 5 positions in KOI8-R
  // RUS scores 5; neither DEU model can write a Cyrillic line, so both score 0.
  auto russianReport = [](std::string_view form) {
    return DetectedLine(form, "RUS", 100) + DetectedLine(form, "DEU", 0);
  };
  const FormCase cases[] = {
      {"utf-8", Repeat("д", 8), russianReport("utf-8")},
      {"utf-8 with mark", "\xEF\xBB\xBF" + Repeat("д", 8), russianReport("utf-8")},
      {"utf-16le with mark", Wide(russian, 2, false, true), russianReport("utf-16")},
      // Seven letters and a space: one unit in eight has a zero high byte.
      {"utf-16be with mark", Wide(U"ддддддд ", 2, true, true), russianReport("utf-16")},
      {"utf-16be", Wide(U"ддддддд ", 2, true, false), russianReport("utf-16be")},
      {"utf-32le with mark", Wide(russian, 4, false, true), russianReport("utf-32")},
      {"utf-32be", Wide(russian, 4, true, false), russianReport("utf-32be")},
      // German: ISO-8859-1 scores 5, Windows-1252 2.5; one DEU line with the best.
      {"utf-8 German", Repeat("ä", 8),
       DetectedLine("utf-8", "DEU", 100) + DetectedLine("utf-8", "RUS", 0)},
      // A sequence cut by the end of the text is left out.
      {"utf-8 cut at the end", Repeat("ä", 8) + "\xC3",
       DetectedLine("utf-8", "DEU", 100) + DetectedLine("utf-8", "RUS", 0)},
      // The Latin-1 bytes of "Ã©" are the UTF-8 of "é": 5 of them score 2 in ISO-8859-1.
      {"Latin-1 \"Ã©\" is UTF-8", Repeat("\xC3\xA9", 5),
       DetectedLine("utf-8", "DEU", 100) + DetectedLine("utf-8", "RUS", 0)},
      // Of odd length, marked: the last byte is left out.
      {"utf-16le of odd length, marked", Wide(russian, 2, false, true) + "x",
       russianReport("utf-16")},
      // Nothing after the mark: every score is 0 and the first line falls back to ENG.
      {"a mark followed by nothing", "\xEF\xBB\xBF",
       DetectedLine("utf-8", "ENG", 100) + DetectedLine("utf-8", "RUS", 0)},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(Detect(c.Text), kFound + c.Report) << c.Name;
  }
}

TEST_F(UnicodeDetectTest, TextNotRecognisedAsUnicodeKeepsTheSingleByteReport) {
  // Scored as bytes, every file on its own line, by charset id among equal scores.
  const FormCase cases[] = {
      {"empty", "",
       kFallbackLine + DetectedLine("Windows-1252", "DEU", 0) + DetectedLine("KOI8-R", "RUS", 0)},
      {"pure ASCII", "plain ascii text\n",
       kFallbackLine + DetectedLine("Windows-1252", "DEU", 0) + DetectedLine("KOI8-R", "RUS", 0)},
      // Latin-1 "ä" (E4) eight times: 4 positions; Windows-1252 2; KOI8-R 0.
      {"Latin-1", Repeat("\xE4", 8),
       DetectedLine("ISO-8859-1", "DEU", 100) + DetectedLine("Windows-1252", "DEU", 50) +
           DetectedLine("KOI8-R", "RUS", 0)},
      // E4 then ASCII is no UTF-8 sequence, though C3 A4 later is.
      {"invalid utf-8", Repeat("\xE4", 8) + "\xC3\xA4",
       DetectedLine("ISO-8859-1", "DEU", 100) + DetectedLine("Windows-1252", "DEU", 50) +
           DetectedLine("KOI8-R", "RUS", 0)},
      // A sequence cut in the middle of the text.
      {"utf-8 cut inside", "\xC3" + Repeat("\xE4", 8),
       DetectedLine("ISO-8859-1", "DEU", 100) + DetectedLine("Windows-1252", "DEU", 50) +
           DetectedLine("KOI8-R", "RUS", 0)},
      // UTF-16 without a mark must have an even size: E4 00 eight times, then "x", holds
      // E4 at 7 of its 13 positions.
      {"unmarked utf-16 of odd length", Wide(U"ääääääää", 2, false, false) + "x",
       DetectedLine("ISO-8859-1", "DEU", 100) + DetectedLine("Windows-1252", "DEU", 50) +
           DetectedLine("KOI8-R", "RUS", 0)},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(Detect(c.Text), kFound + c.Report) << c.Name;
  }
}

}  // namespace
}  // namespace e2e
