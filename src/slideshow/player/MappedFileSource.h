#pragma once
// File sources of a show opened for playback. A mapped source reads real
// files and first redirects names through the show's file map ([FileMap]:
// an item ;"old name"="new name") and turns pictures on loading as the show's
// rotation list says ([RotationState]: an item ;"name"=code with an EXIF
// orientation code). A packed source reads the same way out of a packed show.
//
// Redirections are followed through the virtual GetStreamInt, so a target that
// is mapped again is redirected again, up to MaxFileMapDepth steps; a longer
// chain (a cycle) opens nothing and says so in the log. Opening is serialised
// by the file source's lock.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "slideshow/files/FileAccessor.h"

class TIniList;
class TKivUnpack;

// Redirections followed for one name before the chain counts as a cycle.
inline constexpr int32_t MaxFileMapDepth = 32;

class TMappedFileSource : public TFileSource {
public:
  TMappedFileSource() = default;

  // Adds the mappings of List's items (nil does nothing); the first mapping
  // read for a name wins.
  void LoadFileMappings(TIniList* List);
  // Adds the orientations of List's items (nil does nothing); with at least
  // one, pictures are turned on loading.
  void LoadRotations(TIniList* List);
  // The turn filter of a picture (Params' size swapped for a quarter turn),
  // or nil.
  TBitmapFilter RotateLoadFilter(TImageParams& Params) const;

  // Parsers of one item's text: false when the item counts for nothing.
  static bool ParseFileMapItem(const String& Text, String& Key, String& Value);
  static bool ParseRotationItem(const String& Text, String& Name, int32_t& Code);

  // The first target of Name (any letter case), or nil when not mapped.
  const String* FindMapping(const String& Name) const;
  int32_t GetRotation(const String& Name) const;  // 0 when none
  bool HasRotations() const { return !Rotations.empty(); }

  // The last redirection chain refused as too long (empty when none).
  String MapError;

protected:
  TStream* GetStreamInt(const String& Name) override;
  // Opens an unmapped name.
  virtual TStream* OpenUnmapped(const String& Name);

private:
  TStream* GetMappedStream(const String& Name, int32_t Depth);
  std::unordered_map<String, std::vector<String>> FileMap;  // upper-case name: targets in order read
  std::unordered_map<String, int32_t> Rotations;            // upper-case name: 1, 3, 6 or 8
};

// Reads out of a packed show; never falls back to the file system.
class TPackedFileSource : public TMappedFileSource {
public:
  // Takes over one reference on AUnpack when AOwnsUnpack.
  TPackedFileSource(TKivUnpack* AUnpack, bool AOwnsUnpack);
  TKivUnpack* GetUnpack() const { return Unpack; }

protected:
  TStream* OpenUnmapped(const String& Name) override;
  void Dispose() override;

private:
  TKivUnpack* Unpack;
  bool OwnsUnpack;
};
