/*
 * Finds the turn a picture needs and gives image loading the bitmap filter that carries it out.
 * LoadRotationFilter asks IsRotatedPicture for the orientation, corrects the announced size and
 * returns a filter that later works on the loaded bitmap. InstallPictureRotations hooks this into
 * loading, so pictures loaded earlier are not turned by it. The folder INI files are read afresh
 * on each request, and RotationLock guards their contents within this process.
 */
#include "slideshow/files/PictureRotations.h"

#include <mutex>

#include "base/SysString.h"
#include "files/FileUtils.h"
#include "graphics/formats/Exif.h"
#include "graphics/formats/HeifRotation.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/CorrectInvisiblePixels.h"
#include "ini/IniFile.h"
#include "slideshow/files/FileAccessor.h"

namespace {

constexpr char16_t RotationFile[] = u"NorvaneFolderInfo2.ini";
constexpr char16_t RotationFileOld[] = u"NorvaneFolderInfo.ini";
constexpr char16_t RotationKey[] = u"RotationAngle";
// Pictures are loaded without the alpha repair.
constexpr bool CorrectAlphaChannel = false;

std::mutex& RotationLock() {
  static std::mutex M;
  return M;
}

// Exactly the values of TCopyOrientation; a manual code has to pass here before it is cast to that
// type.
bool RotationKnownCode(int32_t C) { return C == 1 || C == 3 || C == 6 || C == 8; }

// The manual code of the picture, -1 when there is none.
int32_t RotationManualCode(const String& FileName) {
  const String Folder = ExtractFilePath(FileName, true);
  String Ini = Folder + RotationFile;
  if (!FileExists(Ini)) Ini = Folder + RotationFileOld;
  if (!FileExists(Ini)) return -1;
  // Held while parsing, so a save by WritePictureRotationInfo on another thread cannot be read
  // half written.
  std::lock_guard<std::mutex> Guard(RotationLock());
  TRef<TIniFile> F = MakeRef<TIniFile>();
  if (!F->LoadFromFile(Ini)) return -1;
  // The default doubles as the "none" answer, so a stored -1 also lets the file's own orientation
  // decide.
  return F->ReadInteger(RotationSectionName(FileName), RotationKey, -1);
}

bool StraightAlpha(const TPixelFormat* PF) { return PF && PF->HasAlpha && !PF->Premultiplied; }

// The turns followed by the alpha repair.
void Rotate180RepairFilter(TBitmapStore* Store, TMipLevelResult& Res) {
  // Both steps share Res, so the repair judges the format and ownership of the bitmap the turn
  // left there.
  Rotate180Filter(Store, Res);
  CorrectAlphaFilter(Store, Res);
}

void Rotate90CWRepairFilter(TBitmapStore* Store, TMipLevelResult& Res) {
  Rotate90CWFilter(Store, Res);
  CorrectAlphaFilter(Store, Res);
}

void Rotate90CCWRepairFilter(TBitmapStore* Store, TMipLevelResult& Res) {
  Rotate90CCWFilter(Store, Res);
  CorrectAlphaFilter(Store, Res);
}

}  // namespace

bool IsJpegFN(const String& FileName) {
  const String E = WideLowerCase(ExtractFileExt(FileName));
  return E == u".jpg" || E == u".jpe" || E == u".jpeg" || E == u".jfif";
}

bool IsPictureFN(const String& FileName) {
  const String E = WideLowerCase(ExtractFileExt(FileName));
  return IsJpegFN(FileName) || E == u".gif" || E == u".bmp" || E == u".dib";
}

// Brackets delimit INI section headers, hence the replacement. Reading and writing must both build
// the name here, or stored codes are not found again.
String RotationSectionName(const String& FileName) {
  String S = WideLowerCase(ExtractFileName(FileName));
  for (char16_t& C : S) {
    if (C == u'[') C = u'<';
    if (C == u']') C = u'>';
  }
  return S;
}

TCopyOrientation IsRotatedPicture(const String& FileName, int32_t& Code) {
  Code = 1;
  TCopyOrientation Result = co_Original;
  if (FileName.empty()) return Result;
  const int32_t Manual = RotationManualCode(FileName);
  if (Manual != -1) {
    // A manual 1 also wins: a JPEG with EXIF orientation 6 then loads unturned, because the EXIF
    // branch is skipped.
    Code = Manual;
    if (RotationKnownCode(Manual)) Result = TCopyOrientation(Manual);
  } else if (IsJpegFN(FileName)) {
    int32_t C = 1;
    try {
      TExif Exif;
      Exif.ReadFromFile(FileName);
      if (Exif.Orientation == 3 || Exif.Orientation == 6 || Exif.Orientation == 8) C = Exif.Orientation;
    } catch (const std::exception&) {
      // Unreadable EXIF data means an unturned picture, not a failed load.
      C = 1;
    }
    Code = C;
    Result = TCopyOrientation(C);
  } else if (IsHeifExt(FileName)) {
    // The HEIF decoder leaves "irot" to this filter (it ignores the
    // file's transformations), so the picture is turned exactly once.
    const int32_t Degrees = ReadHeifRotationFromFile(FileName, false);
    // 270 degrees becomes 6's counterpart 8, a single counter-clockwise quarter turn; 0 or an
    // unexpected angle becomes 1.
    const int32_t C = Degrees == 90 ? 6 : Degrees == 180 ? 3 : Degrees == 270 ? 8 : 1;
    Code = C;
    Result = TCopyOrientation(C);
  }
  // Manual codes such as 0 or -5 are reported as 1; Result is already co_Original for them.
  if (Code < 1) Code = 1;
  return Result;
}

void WritePictureRotationInfo(const String& FileName, int32_t Code) {
  if (!FileExists(FileName)) return;
  const String Ini = ExtractFilePath(FileName, true) + RotationFile;
  // The whole file is rewritten, so the lock spans load, change and save; otherwise two writers
  // could lose each other's entry.
  std::lock_guard<std::mutex> Guard(RotationLock());
  TRef<TIniFile> F = MakeRef<TIniFile>();
  // Whatever a failed load left in the object is dropped before the new entry is added.
  if (FileExists(Ini) && !F->LoadFromFile(Ini)) F->Clear();
  F->WriteInteger(RotationSectionName(FileName), RotationKey, Code);
  // The hidden attribute has no meaning here; the file keeps its name.
  (void)F->SaveToFile(Ini);
}

TBitmapFilter LoadRotationFilter(TImageParams& Params, bool CorrectAlpha) {
  const bool Repair = CorrectAlpha && StraightAlpha(Params.PixelFormat) &&
                      WideUpperCase(ExtractFileExt(Params.FileName)) != u".QZGFX";
  int32_t Code = 1;
  switch (IsRotatedPicture(Params.FileName, Code)) {
    case co_Original: return Repair ? &CorrectAlphaFilter : nullptr;
    case co_Rotate180: return Repair ? &Rotate180RepairFilter : &Rotate180Filter;
    case co_RotateCW90:
      // The caller learns the size before the filter turns the bitmap: 4000 x 3000 has to be
      // announced as 3000 x 4000.
      std::swap(Params.Size.cx, Params.Size.cy);
      return Repair ? &Rotate90CWRepairFilter : &Rotate90CWFilter;
    case co_RotateCCW90:
      std::swap(Params.Size.cx, Params.Size.cy);
      return Repair ? &Rotate90CCWRepairFilter : &Rotate90CCWFilter;
  }
  return nullptr;
}

void CorrectAlphaFilter(TBitmapStore* Store, TMipLevelResult& Res) {
  // Checked again on the real bitmap, since LoadRotationFilter only saw the format announced in
  // Params.
  if (!Res.Bitmap || !StraightAlpha(Res.Bitmap->PixelFormat)) return;
  // The repair writes the pixels: an owned bitmap of the layout it reads.
  if (!Res.Owned || Res.Bitmap->PixelFormat != PF_BGRA8 || !dynamic_cast<TSysBitmap*>(Res.Bitmap))
    ConvertBitmapInMipLevel(Res, PF_BGRA8, TSysBitmap::Class(), Store ? Store->OnProgress : nullptr);
  // Cast anew because the conversion may have replaced Res.Bitmap.
  if (auto* S = dynamic_cast<TSysBitmap*>(Res.Bitmap)) SysCorrectInvisiblePixels32(S);
}

TBitmapFilter OnLoadRotation(TImageParams& Params) { return LoadRotationFilter(Params, CorrectAlphaChannel); }
TBitmapFilter OnLoadRotation_NoAlphaCorrect(TImageParams& Params) { return LoadRotationFilter(Params, false); }

void SetRotationCallback(TFileAccessor* Accessor) {
  if (Accessor && Accessor->GetSource()) Accessor->GetSource()->LoadFilter = &OnLoadRotation;
}

void InstallPictureRotations() {
  // Must come first: SetRotationCallback does nothing for a null accessor.
  if (!RealFileAccessor) InitRealFileAccessor();
  SetRotationCallback(RealFileAccessor);
  DEFLOADFILTER = &OnLoadRotation_NoAlphaCorrect;
}
