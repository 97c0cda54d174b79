/*
 * Edits INI object blocks in place: it hangs a picture object under an old-style slide, records a
 * GIF's frame layout, and switches a block between picture and video. The two switches mirror each
 * other. Each overwrites the type value and the file key, issues a fresh GUID, then strips keys
 * that belong to the former kind. Other keys stay as they were.
 */
#include "project/model/SlideConverter.h"

#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"

namespace {

void RemoveKeys(TIniList* Object, std::initializer_list<const char16_t*> Keys) {
  // The search repeats until FindIdent answers null, so duplicates of a key go too. The item must
  // leave the list before the next search, or it would be found again.
  for (const char16_t* Key : Keys)
    while (TIniItem* I = Object->FindIdent(Key)) {
      I->Remove();
      I->Free();
    }
}

void SetNewGUID(TIniList* Object) { Object->SetString(u"GUID", GUID2Str(CreateGUID())); }

}  // namespace

void TKivSlideConverter::ConvertSlide(TIniList* Slide, bool NoFit) {
  if (!Slide) return;
  TIniItem* ShowPic = Slide->FindIdent(u"ShowPic");
  // A missing "ShowPic" counts as shown; the bytes must be exactly "0" to stop the conversion.
  if (ShowPic && ShowPic->Data == Data2ByteString("0")) return;
  TIniItem* Picture = Slide->FindIdent(u"Picture");
  if (!Picture || Picture->Data.IsEmpty()) return;
  TIniObject* Image = new TIniObject(Slide, u"Image1", u"Image");
  SetNewGUID(Image);
  Image->GetIdent(u"ImageName")->SetData(Picture->Data);
  Image->SetString(u"FitMode", NoFit ? u"None" : u"PlaceInto");
  new TIniObject(Image, u"KeyPoint1", u"KeyPoint");
}

void WriteGifTagDataToIniObject(TIniList* Object, const String& FileName) {
  if (!Object || !CheckFileExt(FileName, u".gif")) return;
  // The atlas loader delivers every frame in one picture and tags it.
  TImage* Image = nullptr;
  try {
    if (TStream* S = ReadFile(FileName)) Image = LoadImageEx(S, FileName + u"|framesatlas", true);
  } catch (...) {
    Image = nullptr;
  }
  if (!Image) return;
  if (TTilesTag* Tag = FindTilesTag(Image)) {
    Object->GetIdent(u"AnimColumns")->SetInt(Tag->Columns);
    Object->GetIdent(u"AnimRows")->SetInt(Tag->Rows);
    Object->GetIdent(u"AnimInterval")->SetData(Tag->DelaysText);
    Object->GetIdent(u"AnimRepCount")->SetInt(Tag->RepCount);
    Object->GetIdent(u"AnimCount")->SetInt(Tag->FrameCount);
  }
  Image->Free();
}

void ReplacePictureByVideo(TIniObject* Object, const String& FileName, int32_t Duration) {
  if (!Object) return;
  // The value of an object block is its type, so this changes the kind without making a new block.
  Object->SetValue(u"Video");
  Object->SetString(u"FileName", FileName);
  Object->SetString(u"Duration", IntToStr(Duration));
  Object->SetString(u"AutoRotate", u"1");
  SetNewGUID(Object);
  RemoveKeys(Object, {u"ImageName", u"MipLodBias", u"Filtering", u"Processing", u"AnimColumns", u"AnimRows",
                      u"AnimInterval", u"AnimRepCount", u"AnimOffset", u"AnimCount", u"IsMask"});
}

void ReplaceVideoByPicture(TIniObject* Object, const String& FileName, bool IsMask) {
  if (!Object) return;
  Object->SetValue(u"Image");
  Object->SetString(u"ImageName", FileName);
  if (IsMask) Object->SetString(u"IsMask", u"1");
  SetNewGUID(Object);
  RemoveKeys(Object, {u"FileName", u"DeinterlaceType", u"Duration", u"StartKivTime", u"StartVideoTime", u"ClipGUID",
                      u"LoadFromDisk", u"Mute", u"Master"});
}
