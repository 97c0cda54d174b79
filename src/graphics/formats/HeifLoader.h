#pragma once
// HEIC, HEIF and AVIF pictures through libheif.
//
// The load function reads the file's structure (through the caller's
// stream, from its position) and hands back a store of the primary
// picture's coded size: PF_BGRA8 when it has alpha, PF_BGR8 otherwise, with
// the file's raw ICC profile. The picture is decoded with its tile grid
// composed by libheif and without its "clap" crop or "irot"/"imir" turns
// (those stay with ReadHeifRotation's callers), once: when it is loaded if
// it is within the thread's pixel budget (a file libheif fails on is then
// refused with libheif's reason in RefusedPictureReason), else on the first
// full-size request; then the store lets go of the file. Declared sizes
// past the pixel cap are refused before anything is decoded, and so is a
// file whose boxes do not hold together (CheckHeifBoxes): libheif never
// sees it, nor does any other decoder (IsRefusedHeif, IsRefusedHeifMedia).

#include "graphics/images/SysImage.h"

class TStream;
struct THeifFile;

class THeifBitmapStore : public TSysBitmapStore {
public:
  // Takes File over.
  THeifBitmapStore(const String& FileName, THeifFile* AFile, const TSize& Size, bool HasAlpha,
                   const TLoadFilter& AFilter);
  THeifFile* File = nullptr;  // nil once the picture was decoded
  TSysBitmap* Decoded = nullptr;  // decoded when loaded, until it is handed out

  // Frees the decoder state and the stream reference.
  void CloseFile();

  // The full-size picture (decoded on the first call when it was not
  // decoded when loaded); none after that and for any level above 0 (the
  // base store serves those).
  TMipLevelResult GetOriginal(int32_t Level) override;

protected:
  void Dispose() override;
};

// The registered load function (".heic", ".heif", ".avif").
TBitmapStore* LoadHeifStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);

// True when Src (from its position) is an ISO media file (a "ftyp" box
// first) that the structure check refuses: no decoder may read it. The
// reason is logged once ("HEIF picture refused: ") unless Quiet, and left
// in RefusedPictureReason for the placeholder; the position is kept.
bool IsRefusedHeif(TStream* Src, const String& FN, bool Quiet);

// The same check for a file a media decoder (FFmpeg) is about to read as a
// clip or a picture: a file named as HEIF (".heic", ".heif", ".avif"), or
// whose "ftyp" box names a HEIF picture brand, whatever its name, is
// checked as the HEIF loader checks it; false for everything else. The
// reason ("the HEIF file is refused: ...") goes to Why; nothing is logged.
bool IsRefusedHeifMedia(TStream* Src, const String& FN, std::string& Why);
