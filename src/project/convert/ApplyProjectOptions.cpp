/*
 * Writes a fit mode, a scale, a shadow or a two-point zoom into the ini tree of one slide's main
 * picture. Each exported function looks the picture up afresh through OptionsMainImage, and the
 * ones other than the zoom go through StillMainImage, which adds the key point test. Nothing is
 * cached between calls, so order matters only around the zoom: once it has run, the picture has
 * two key points and the other setters pass it by.
 */
#include "project/convert/ApplyProjectOptions.h"

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "ini/IniFile.h"
#include "ini/IniObjectDelete.h"
#include "project/model/MainObjects.h"

namespace {

// The main object with the lowest index; in a slide the pre-5.0 reader has
// just rebuilt, which holds no indexed object, the picture the slide
// converter made first ("Image1" of type "Image", before the old objects).
TIniObject* OptionsMainImage(TIniList* Slide) {
  if (!Slide) return nullptr;
  if (TIniObject* Main = FindMainObjectsWithIndex(Slide, nullptr, -1)) return Main;
  TIniObject* First = Slide->FindFirstObject();
  if (First && CompareFold(First->GetName(), u"Image1") && First->IsEqual(u"Image", false) &&
      !First->FindIdent(u"ImageIndex"))
    return First;
  return nullptr;
}

// The number of direct "KeyPoint" children and the first of them.
int32_t CountMainKeyPoints(TIniList* P, TIniObject*& First) {
  int32_t N = 0;
  First = nullptr;
  for (TIniObject* O = P->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    if (O->IsEqual(u"KeyPoint", false)) {
      if (!First) First = O;
      ++N;
    }
  return N;
}

// The main picture when it has exactly one key point.
TIniObject* StillMainImage(TIniList* Slide, TIniObject** KeyPoint = nullptr) {
  TIniObject* P = OptionsMainImage(Slide);
  if (!P) return nullptr;
  TIniObject* K = nullptr;
  // With a count of exactly 1, K, the first key point found, is also the only one, so the caller
  // can scale it alone.
  if (CountMainKeyPoints(P, K) != 1) return nullptr;
  if (KeyPoint) *KeyPoint = K;
  return P;
}

// Time stays 0 and Origin places the point, so the zoom spans the slide whatever its length is. N
// only numbers the name: 2 gives "KeyPoint2".
void AddZoomKeyPoint(TIniObject* P, int32_t N, int32_t SX, int32_t SY, const char16_t* Origin) {
  auto* K = new TIniObject(P, u"KeyPoint" + IntToStr(N), u"KeyPoint");
  K->GetIdent(u"Time")->SetInt(0);
  K->SetString(u"Origin", Origin);
  K->GetIdent(u"Opacity")->SetInt(100);
  K->GetIdent(u"Angle")->SetFloat(0.0);
  K->GetIdent(u"ScaleX")->SetInt(SX);
  K->GetIdent(u"ScaleY")->SetInt(SY);
  K->SetString(u"Position", u"0,0");
  K->SetString(u"CenterPos", u"0,0");
  K->GetIdent(u"AngleX")->SetFloat(0.0);
  K->GetIdent(u"AngleY")->SetFloat(0.0);
  K->GetIdent(u"ZPos")->SetFloat(0.0);
}

}  // namespace

void SetMainImageMode(TIniList* Slide, int32_t Mode) {
  if (TIniObject* P = StillMainImage(Slide)) P->SetString(u"FitMode", Mode == 1 ? u"Cover" : u"PlaceInto");
}

void SetMainImagePercents(TIniList* Slide, int32_t Percent) {
  TIniObject* K = nullptr;
  if (!StillMainImage(Slide, &K)) return;
  K->GetIdent(u"ScaleX")->SetInt(Percent);
  K->GetIdent(u"ScaleY")->SetInt(Percent);
}

void SetMainImageShadow(TIniList* Slide, TIniList* Main) {
  TIniObject* P = StillMainImage(Slide);
  if (!P) return;
  for (const char16_t* Key : {u"ShadowEnable", u"ShadowSize", u"ShadowColor", u"ShadowOpacity", u"ShadowDistance",
                              u"ShadowAngle", u"ShadowSpreadIndex"}) {
    TIniItem* From = TIniList::FindIdent(Main, u"opt_global_" + String(Key));
    // The data is written even when From is missing, so a shadow value the picture held before
    // does not survive next to the project's values.
    P->GetIdent(Key)->SetData(TIniItem::GetData(From));
  }
}

void SetMainImageDefaultShadow(TIniList* Slide) {
  TIniObject* P = StillMainImage(Slide);
  if (!P) return;
  P->GetIdent(u"ShadowEnable")->SetBool(true);
  for (const char16_t* Key :
       {u"ShadowSize", u"ShadowColor", u"ShadowOpacity", u"ShadowDistance", u"ShadowAngle", u"ShadowSpreadIndex"})
    if (TIniItem* Item = P->FindIdent(Key); Item && Item->GetValue().empty()) TRefObject::Free(Item);
}

void SetMainImageCoverMode(TIniList* Slide) {
  if (TIniObject* P = StillMainImage(Slide)) P->SetString(u"FitMode", u"Cover");
}

void SetMainImageZoomEffect(TIniList* Slide, int32_t StartScaleX, int32_t StartScaleY, int32_t EndScaleX,
                            int32_t EndScaleY) {
  TIniObject* P = OptionsMainImage(Slide);
  if (!P) return;
  // The old key points have to go first: the deletion works by type, so it would also take the two
  // points added below.
  TIniObjectDelete().DeleteIniObject(P, u"KeyPoint");
  AddZoomKeyPoint(P, 1, StartScaleX, StartScaleY, u"SlideBegin");
  AddZoomKeyPoint(P, 2, EndScaleX, EndScaleY, u"SlideEnd");
}
