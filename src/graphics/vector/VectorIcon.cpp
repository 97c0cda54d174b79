/*
 * Turns an INI icon object into a list of layers and paints them into a new image. ParseIconObj
 * fills the layers; GetImage then works out one uniform scale, picks a drawer transform for the
 * quarter turn and paints the layers in list order. The scale and offset fields are shared state:
 * GetImage sets them per layer and the transform callbacks read them while a path is added, so one
 * object cannot render two images at once.
 */
#include "graphics/vector/VectorIcon.h"

#include <cmath>

#include "base/ByteString.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "graphics/vector/RasterHelper.h"
#include "graphics/vector/SvgPath.h"

namespace {

// Two numbers separated by a comma, each Default when missing or unreadable.
TFloatPoint IconPair(TIniList* L, const char16_t* Key, float Default) {
  const TCommaList C = TIniItem::GetCommaList(TIniList::FindIdent(L, Key));
  return {float(C.ToFloat(0, Default)), float(C.ToFloat(1, Default))};
}

// round(V) for a pixel size; NaN and negatives give 0.
int32_t IconPixels(float V) {
  if (!(V > 0)) return 0;
  // Converting a float of 2^31 or more to int32_t is undefined, so such sizes are capped first.
  if (V >= 2147483647.0f) return 2147483647;
  return int32_t(std::nearbyint(V));
}

}  // namespace

TVectorIcon::TVectorIcon() { Drawer = new TRasterHelper(); }

void TVectorIcon::Dispose() {
  for (TIconLayer* L : Layers) TRefObject::Free(L);
  Layers.clear();
  TRefObject::Free(Drawer);
  Drawer = nullptr;
  TRefObject::Dispose();
}

void TVectorIcon::Clear() {
  // The layer objects stay in Layers for AllocItem to hand out again; only their paths are
  // emptied.
  for (int32_t I = 0; I < LayerCount; ++I) Layers[size_t(I)]->Path.Count = 0;
  LayerCount = 0;
}

TIconLayer* TVectorIcon::AllocItem() {
  if (size_t(LayerCount) >= Layers.size()) {
    auto* L = new TIconLayer();
    L->Index = LayerCount;
    Layers.push_back(L);
  }
  TIconLayer* L = Layers[size_t(LayerCount++)];
  L->Path.Count = 0;
  return L;
}

bool TVectorIcon::ParseIconObj(TIniObject* Obj) {
  Clear();
  if (!Obj) return false;
  Size = IconPair(Obj, u"size", 1);
  Color = TIniItem::GetValue(Obj->FindIdent(u"color"));
  // A NaN size fails this test too, so the object ends with no layers and the result is false.
  if (Size.X > 0 && Size.Y > 0) {
    const int32_t N = TObjectList::GetCount(Obj->Objects);
    for (int32_t I = 0; I < N; ++I) {
      TIniList* Child = Obj->Objects->GetItem(I);
      if (!Child || Child->Data.View() != "vl") continue;
      const String PathText = TIniItem::GetValue(Child->FindIdent(u"path"));
      if (PathText.empty()) continue;
      TIconLayer* L = AllocItem();
      // A result above 0 means the path failed; the slot just taken is given back, so the next
      // child reuses it.
      if (ParseSvgPath(PathText, L->Path, 1) > 0) {
        L->Path.Count = 0;
        --LayerCount;
        continue;
      }
      L->Color = TIniItem::GetValue(Child->FindIdent(u"color"));
      L->Pos = IconPair(Child, u"pos", 0);
      L->Scale = IconPair(Child, u"scale", 1);
    }
  }
  return LayerCount > 0;
}

TFColorA TVectorIcon::GetColor(const String& ColorText, const TFColorA& Default) const {
  if (OnGetColor) return OnGetColor(ColorText, Default);
  return ByteStrToFColorA(StringToByteString(ColorText), Default);
}

TFloatPoint TVectorIcon::Transform(const TFloatPoint& P) const {
  return {P.X * FScaleX + FOffsetX, P.Y * FScaleY + FOffsetY};
}

TFloatPoint TVectorIcon::TransformSwap(const TFloatPoint& P) const {
  return {P.Y * FScaleY + FOffsetY, P.X * FScaleX + FOffsetX};
}

TImage* TVectorIcon::GetImage(int32_t W, int32_t H, const TFColorA& AColor, int32_t Angle) {
  // The smaller ratio keeps the whole icon inside W x H: a 24 x 12 design in 48 x 48 gives S =
  // min(2, 4) = 2 and an unturned image of 48 x 24.
  const float S = FloatMin(float(W) / Size.X, float(H) / Size.Y);
  const float SW = Size.X * S;
  const float SH = Size.Y * S;
  const int32_t IW = IconPixels(SW);
  const int32_t IH = IconPixels(SH);
  float OX = std::trunc((float(IW) - SW) * 0.5f);
  float OY = std::trunc((float(IH) - SH) * 0.5f);
  const TFColorA Back = Transparent(GetColor(Color, AColor));
  // Any angle, negative ones included, names one of the four quarter turns.
  const int32_t Q = int32_t((((int64_t(Angle) + 360) / 90) % 4 + 4) % 4);
  if (Q == 0 || Q == 2) {
    Drawer->BeginPaintEx(IW, IH, Back);
    Drawer->SetTransform([this](const TFloatPoint& P) { return Transform(P); });
  } else {
    Drawer->BeginPaintEx(IH, IW, Back);
    Drawer->SetTransform([this](const TFloatPoint& P) { return TransformSwap(P); });
  }
  float SX = S, SY = S;
  // A turn is built from mirrored axes, each moved back into view by the image extent. For Q = 1
  // with IH = 24 and no offset, the design origin lands at x = 24, y = 0, the top right corner.
  if (Q == 2 || Q == 3) {
    SX = -S;
    OX = float(IW) - OX;
  }
  if (Q == 1 || Q == 2) {
    SY = -S;
    OY = float(IH) - OY;
  }
  if (Drawer->Bitmap) {
    for (int32_t I = 0; I < LayerCount; ++I) {
      const TIconLayer* L = Layers[size_t(I)];
      // These must be set before AddPath, whose points go through the transform that reads them.
      // Pos is scaled by the icon's scale only, not by the layer's own.
      FScaleX = L->Scale.X * SX;
      FScaleY = L->Scale.Y * SY;
      FOffsetX = L->Pos.X * SX + OX;
      FOffsetY = L->Pos.Y * SY + OY;
      Drawer->Color = GetColor(L->Color, AColor);
      (void)Drawer->AddPath(L->Path, false);
    }
  }
  Drawer->ResetTransform();
  TDirectBitmap* B = Drawer->EndPaint();
  return B ? ALLOCIMAGEFROMBITMAP(B, true, String()) : nullptr;
}
