// Setting English aside: a text may be another language's text with English
// in it (a message catalogue beside its English originals, a manual page with
// English paragraphs, a page whose menus are English), and the English then
// outweighs the language the text is written in. Each segment of the text
// (a line, or a piece between removed markup) goes to the best model of
// another language where that model explains it clearly better than the
// English model, else to English. When enough of the evidence is not
// English, the runs found only in English segments, and read alike by every
// charset of the family, are set aside: they are evidence of the English
// in the text, not of its language, and not of its charset.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "charset/charset_family.h"
#include "stats/robust_score.h"

/// By position of `text`'s KeptText, set where a run that is set aside ends;
/// nothing when no run is, or when too little of the text is not English.
/// `englishTerms` and `otherTerms` are the TripleTerms of the English model
/// and of the other language's model, both of charset family `family`.
std::optional<std::vector<bool>> EnglishRuns(const CRobustText& text, CharsetFamily family,
                                             std::span<const double> englishTerms,
                                             std::span<const double> otherTerms);
