#pragma once
// The music of projects older than format 16: flat keys (a numbered list of
// music files in [Main], per slide a list of sub-music files and one sound)
// become "Music" objects with a track of items and options, in [Main] and in
// every slide that needs one. The old keys stay; a section that already
// holds a "Music" object is left alone, so converting twice changes nothing.

#include "base/Types.h"
#include "ini/Forward.h"

// Every file name goes through RecoverResourceFilePath with ProjectFile and
// RecordedFolder. A length below 1 is measured from the file, and only when
// the path names a regular file (a FIFO, a device or a folder measures 0).
// The slides are those counted by [Times] "opt_slidescount", or by [Main]
// "opt_slidescount" in the formats that keep it there.
void ConvertOldMusicToCompositeMusic(TIniFile* Ini, const String& ProjectFile, const String& RecordedFolder);

// One more than the highest N for which List holds a key Prefix + N (N
// from 1, decimal digits only, name folded); 1 when there is none. Counts
// read from old files are bounded by it.
int32_t NumberedKeyEnd(TIniList* List, const String& Prefix);
// The same for sections Prefix + N of the tree.
int32_t NumberedSectionEnd(TIniFile* Ini, const String& Prefix);
// A stored Count of keys Prefix and a number, numbered from First (0 or 1),
// bounded by what List holds: no number past its highest such key and no
// more entries than it has items.
int32_t HeldNumberedCount(TIniList* List, const String& Prefix, int32_t Count, int32_t First = 1);
