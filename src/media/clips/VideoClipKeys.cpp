/*
 * Fills the clip record from one property node in a single pass. Read assigns every field, so a
 * record used before keeps nothing from its last read, and a key without a value falls back to the
 * default given beside it.
 */
#include "media/clips/VideoClipKeys.h"

#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/animation/ObjectProps.h"

void TVideoClipKeys::Read(const TKivObjectProps* Props) {
  auto Key = [&](const char16_t* Name) -> const TIniItem* { return Props->FindIdent(Name); };
  ClipGUID = TIniItem::GetValue(Key(u"ClipGUID"));
  Reverse = TIniItem::ToBool(Key(u"Reverse"), false);
  // "AntialiasedBorder" serves only as the default here: a value under "Antialiased" wins, and
  // with neither the result is true.
  Antialiased = TIniItem::ToBool(Key(u"Antialiased"), TIniItem::ToBool(Key(u"AntialiasedBorder"), true));
  // The selected index is cast straight to the enum, so the names must stay in the order of
  // TDeinterlaceType.
  DeinterlaceType = TDeinterlaceType(TIniItem::Select(
      Key(u"DeinterlaceType"), {DeinterlaceTypeNames[0], DeinterlaceTypeNames[1], DeinterlaceTypeNames[2],
                                DeinterlaceTypeNames[3]},
      true, tdt_Auto));
  ChromaEnable = TIniItem::ToBool(Key(u"ChromaEnable"), false);
  // When both keys exist "Chromakey" wins and "Chromakey2" is not read. The values are stored
  // unconverted, so whoever uses ChromaKey must look at KeyIsYUV first.
  if (const TIniItem* YUV = Key(u"Chromakey")) {
    ChromaKey = Read3DPoint(YUV, ZerroPoint3D);
    KeyIsYUV = true;
  } else {
    ChromaKey = Read3DPoint(Key(u"Chromakey2"), ZerroPoint3D);
    KeyIsYUV = false;
  }
  ChromaDelta = float(TIniItem::ToFloat(Key(u"ChromaDelta"), 0.0));
  ImageIndex = TIniItem::ToInt(Key(u"ImageIndex"), NOIMAGEINDEX);
  AutoRotate = TIniItem::ToBool(Key(u"AutoRotate"), false);
  RotateAngle = TIniItem::ToInt(Key(u"VideoRotateAngle"), 0);

  // Built from zero: only the read fields and the full scale are set.
  Border = TBorderParams{};
  Border.EnableBorder = TIniItem::ToBool(Key(u"EnableBorder"), DEF_BORDERPARAMS.EnableBorder);
  Border.EnableCrop = TIniItem::ToBool(Key(u"EnableCrop"), DEF_BORDERPARAMS.EnableCrop);
  Border.EnableAspect = TIniItem::ToBool(Key(u"EnableAspect"), DEF_BORDERPARAMS.EnableAspect);
  Border.BorderWidth = float(TIniItem::ToFloat(Key(u"BorderWidth"), 1.5));
  Border.BorderColor = ReadRGBA(Key(u"BorderColor"), TFColorA{255, 255, 255, 255});
  Border.CropRect = ReadFloatRect(Key(u"CropRect"), NullFloatRect);
  Border.Aspect = float(TIniItem::ToFloat(Key(u"Aspect"), 0.0));
  Border.Zoom = 100;
  Border.Offset = ZerroPoint;
  DoStabilize = TIniItem::ToBool(Key(u"DoStabilize"), false);
}
