#pragma once
// Slide order of a show: every slide index maps to the INI section that holds
// the slide through a per-project permutation, kept in a process-wide registry
// keyed by the project's path. The permutation is the identity unless
// RestoreSlideIndex moves a slide; every slide lookup still goes through it.
// Lookups come from the preview's threads and the encoder's render thread, so
// the registry and every read or change of a list hold one process-wide lock.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TIniFile;
class TIniSection;
class TRandomGenerator;

struct TSlidePair {
  int32_t Index = 0;  // the slide section number minus 1 that a position maps to
  int32_t Key = 0;    // the random sort key
};

class TSlideRandomList : public TRefObject {
public:
  // [Times] "opt_slidescount" entries, entry i mapping to slide i.
  explicit TSlideRandomList(TIniFile* Ini);
  std::vector<TSlidePair> Pairs;
};

// The section of slide Index ("Slide" followed by the mapped index + 1), nil
// when the INI has none. Indexes beyond the list extend it with identity entries.
TIniSection* GetSlideSection(TIniFile* Ini, int32_t Index);
// The name GetSlideSection looks up.
String GetSlideSectionName(TIniFile* Ini, int32_t Index);
// Puts slide Index back at its own position.
void RestoreSlideIndex(TIniFile* Ini, int32_t Index);
// The project's list in the registry (a borrowed pointer that lives as long as
// the process), nil when the INI has no [Main] "ProjectFilePath".
TSlideRandomList* FindSlideRandomList(TIniFile* Ini);
// A copy of the project's pairs, taken under the registry lock.
std::vector<TSlidePair> GetSlidePairs(TIniFile* Ini);

// Gives the first Count pairs a random order: each gets a key below 1000000,
// then they are sorted by ascending key. Without a generator the process-wide
// one is reseeded from the clock; with one (tests, repeatable orders) its
// draws are used as they come.
void RandomizePairsList(TSlidePair* Pairs, int32_t Count, TRandomGenerator* Generator = nullptr);
