#pragma once
// Image objects: the pictures of a slide. An object shows a picture file of
// the show, or one the slide host makes from a pseudo name (a mask, an
// effect resource), with an optional border, crop rectangle and aspect lock,
// an optional sprite-sheet animation (a picture laid out as a grid of
// cells), and the conversion from the picture's colour profile into the
// output's as a cube colour grade.
//
// The picture is fetched lazily through the host's file accessor (placement
// and preloading ask for it) and drawn through the compositor, behind it its
// drop shadow: a generated picture requested by its shadow identifier and
// renewed when the parameters change or a new picture was fetched. Changing the
// name, the mask type or switching the animation drops the picture; the
// dropped one lives until the next fetch. Text objects (and buttons) derive
// from this class and replace how the picture is obtained.

#include <cstdint>

#include "gpu/compositor/Drawer3D.h"
#include "graphics/formats/ImageAnimation.h"
#include "slideshow/scene/KivObject.h"

class TImage;
class TShadow;

// ImageIndex of an object that is not a slide's main image.
inline constexpr int32_t NOIMAGEINDEX = -2147483647;

class TShowPixelBudget;

class TKivImage : public TKivObject {
public:
  using TKivObject::TKivObject;

  bool BitmapReloaded = false;
  uint8_t EffectBufferIndex = 0;  // "ReplaceWithEffectBuffer"
  int32_t MaskType = 0;           // "RestoreAlpha"; 1 loads the picture as a mask
  bool AntialiasedBorder = true;
  TFilteringMode Filtering = fm_Default;
  int32_t MipIndex = 0;
  float MipLodBias = -0.5f;
  TSize LoadedImageSize;
  int32_t LastPartNumber = 0;
  int32_t ImageIndex = NOIMAGEINDEX;
  TFloatRect ShadowCropRect;
  int32_t PreloadedMipIndex = -1;
  String ImageName;
  TImageAnimationParams AnimParams;

  TImage* GetImage() const { return FImage; }
  TSysBitmap* GetEmbeddedProfile() override { return FProfileLookup; }
  TSize GetOrigSize() override;

  void SetAntialiasedBorder(bool Value);
  void SetFiltering(TFilteringMode Value);
  void SetMipLodBias(float Value);
  void SetImageName(const String& Value);
  void SetMaskType(int32_t Value);
  void SetBorderParams(const TBorderParams& Params);
  void SetAnimParams(const TImageAnimationParams& Params);
  bool IsAnimated() const { return AnimParams.Enabled; }
  // The cells the picture is played by: AnimParams, or one cell when the
  // loaded atlas holds a single frame.
  TImageAnimationParams CellLayout() const;
  // The sprite cell of the node's last evaluated time.
  int32_t GetCurPartNumber();
  // Size, crop rectangle and border offset from the picture.
  void UpdateParticleCropSize();
  // Fetches the picture unless one is loaded.
  virtual void NeedBitmap();
  // Makes or renews the shadow when it is enabled and a picture is loaded.
  void NeedShadow();
  TShadow* GetShadow() const { return FShadow; }
  void PreloadImage(T3DDrawer* Drawer, TImage* Image);
  virtual TBitmapExtParams GetImageParams(T3DDrawer* Drawer);

  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  void UpdateCoord(bool Recursive) override;
  void InternalDraw(T3DDrawer* Drawer) override;
  void Preload(T3DDrawer* Drawer) override;
  bool GetModified() override;
  void ResetModifiedFlags(bool Recursive) override;

protected:
  void Dispose() override;
  // The scale of the shadow picture made for the object's size.
  virtual float ShadowScale();
  // Whether the shadow is one per glyph (animated texts).
  virtual bool ShadowMulti() { return false; }
  // The reference length of the shadow distance when drawing.
  virtual float ShadowDistScale();
  // Drops the picture; it lives until the next fetch.
  void DropImage();
  // Replaces the picture by Image (taken over), fetched as Name.
  void SetLoadedImage(TImage* Image, const String& Name);
  void UpdateEffectBufferSize() override;
  void UpdateMipIndex() override;
  // Whether the mip level the picture is drawn at is charged to the show's
  // pixel budget (a text charges its drawing scale instead).
  virtual bool ChargesMipLevel() const { return true; }
  // The show's pixel budget, held from the first call until the object
  // goes (its charge ends then); nil without a host.
  TShowPixelBudget* PixelBudget();

private:
  TShowPixelBudget* FPixelBudget = nullptr;  // one reference
  TImage* FImage = nullptr;          // owned
  TImage* FPreviousImage = nullptr;  // owned; freed at the next fetch
  TSysBitmap* FProfileLookup = nullptr;  // owned
  TShadow* FShadow = nullptr;            // owned
  String FLoadedName;                    // the accessor name of FImage
  bool FOneFrameAtlas = false;           // FImage is an atlas of one frame
  void MakeProfileLookup();
};

// The slide's main image: the first object, depth first in child order,
// that is exactly a TKivImage with an image index (equal to Index for the
// second form). Name gets its image name, Size its picture's size when one
// is loaded. Other units chain their own in front, keeping the previous
// value and passing on what they do not handle.
using TFindMainObjectFunc = TKivObject* (*)(TKivObject* Obj, String& Name, TSize& Size);
using TFindMainObjectWithIndexFunc = TKivObject* (*)(TKivObject* Obj, int32_t Index, String& Name, TSize& Size);
extern TFindMainObjectFunc FINDMAINOBJECT;
extern TFindMainObjectWithIndexFunc FINDMAINOBJECTWITHINDEX;
