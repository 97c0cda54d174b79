#pragma once
// Scene objects: the nodes of a slide's object tree.
//
// Each INI object of a slide has a property node (TKivObjectProps) that holds
// its keys, keyframes and current animated values; each node gets one scene
// object, made by the factory chain ObjFunc. A scene object is at the same
// time a drawable item of the slide compositor, which asks it for opacity,
// blur and colour grade and calls DrawTo. Per frame the owner sets the root
// to a time (the nodes evaluate their fields, every object recomputes its
// placement) and draws it.
//
// Ownership: the property node holds the one owning reference to its scene
// object (the object made by `new` hands its reference to the node); the
// children list does not own. Freeing an object frees its children. The slide
// root owns its own property node instead (see TKivSlide).

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/Types.h"
#include "gpu/filters/DrawItem.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/animation/AnimatedFields.h"
#include "slideshow/imagery/BorderGenerator.h"
#include "slideshow/imagery/ShadowParams.h"
#include "slideshow/scene/Forward.h"

class TKivObjectProps;
class TKivKeyFrame;
class TColorGradeWrapper;
class T3DScreen;
class TSysBitmap;

enum TFitMode : uint8_t { fm_None, fm_PlaceInto, fm_Cover };
enum TPosMode : uint8_t { pm_Absolute, pm_Percent };

// Rows are the object's world axes X, Y, Z.
struct TCoordMatrix {
  float M[3][3] = {};
};

// A drawable item carrying a property node; reads the node's current values.
class TKivParams : public TDrawItem {
public:
  TKivObjectProps* Props = nullptr;  // not owned (see TKivObject)

  virtual void UpdateCoord(bool Recursive) = 0;
  virtual double GetTimes(TKeyFrameOrigin Origin) = 0;

  // The current values of all animated fields in row order (the defaults
  // without a property node); placement reads them once instead of field by
  // field.
  const float* FieldValues() const;
  float GetField(int32_t Row) const { return FieldValues()[Row]; }
  float GetOpacityField() const { return GetField(af_Opacity); }
  TFloatPoint GetPosition() const { return {GetField(af_PosX), GetField(af_PosY)}; }
  float GetZPosition() const { return GetField(af_PosZ); }
  float GetScaleX() const { return GetField(4); }
  float GetScaleY() const { return GetField(5); }
  float GetAngle() const { return GetField(6); }
  float GetAngleX() const { return GetField(7); }
  float GetAngleY() const { return GetField(8); }
  TFloatPoint GetCenterPos() const { return {GetField(9), GetField(10)}; }
  float GetFrameZoom() const { return GetField(af_FrameS); }
  float GetFrameOfsX() const { return GetField(af_FrameX); }
  float GetFrameOfsY() const { return GetField(af_FrameY); }
};

class TKivObject : public TKivParams {
public:
  // Makes the object on AProps (which takes over the new reference) and
  // appends it to AParent's children when given.
  TKivObject(TKivObject* AParent, TKivObjectProps* AProps);

  TByteString Name;
  bool TransparentForClick = false;
  String Action;
  bool ShadowEnabled = false;
  float ShadowDistance = 1.5f;
  double ShadowAngle = 45;
  TFColor ShadowColor = DEF_SHADOWCOLOR;
  float ShadowOpacity = 59;
  double LargestWidth = 0, LargestHeight = 0, NearestDepth = 0;  // visible size pass
  double SinX = 0, CosX = 1, SinY = 0, CosY = 1, SinZ = 0, CosZ = 1;
  bool HideFront = false, HideBack = false;
  bool TreeNode = true;
  bool Splitter = false;
  int32_t BlurMode = 0;
  TCoordMatrix WorldMatrix;
  TFloatSize Size;
  TShadowParams ShadowParams;
  bool Animated = false;
  TFColor ShadowDrawColor = DEF_SHADOWCOLOR;
  TKivObject* Parent = nullptr;
  TFloatPoint CornerOffset;
  bool InVisibleInterval = false;
  float SavedOpacity = 0, SavedBlur = 0;
  TFloatRect SavedCropRect;
  TFloatSize VisiblePixelSize;
  TFloatPoint VisiblePixelCorner;
  double SavedColorFrac = 0;
  int32_t SavedColorFromKf = 0;
  bool SavedColorActive = false;
  T3DBasis Basis;
  bool Pressed = false;
  bool BasisValid = false;
  bool HiddenByAncestor = false;
  bool NestedOpacity = false, NestedColorisation = false;
  TBorderParams ReadBorderParams, BorderParams;
  TFColorA BorderDrawColor{};
  TFloatPoint BorderOffset;
  TFloatSize CropSizeWithBorder;
  TFloatRect CropRect;
  double ScaleFactorX = 0, ScaleFactorY = 0;
  bool ChildrenInvisible = false;
  TFitMode FitMode = fm_PlaceInto;
  TPosMode PosMode = pm_Percent;
  TPosMode CenterMode = pm_Percent;
  std::vector<TColorGradeWrapper*> ColorGradeWrappers;  // one slot per keyframe; owned

  // ---- Tree ----
  void AddItem(TKivObject* Obj);
  void RemoveItem(TKivObject* Obj);
  void MoveItem(int32_t FromIndex, int32_t ToIndex);
  int32_t GetCount() const { return int32_t(FChildren.size()); }
  TKivObject* GetItem(int32_t Index) const {
    return Index >= 0 && Index < GetCount() ? FChildren[size_t(Index)] : nullptr;
  }
  int32_t GetIndex() const;
  TKivObject* FindObjByID(const TByteString& ID);
  String GetGUID() const;
  TKivObject* GetNearestMaskContainer();

  // ---- Questions about the slide ----
  virtual TKivSlide* GetSlide();
  virtual TKivSlideHost* GetHost();
  virtual bool IsSelected();
  bool IsInEditor() override;
  virtual void SetSizeChanged();
  virtual TFloatSize GetPixelSize() { return Size; }
  virtual float GetObjectOpacity();
  virtual TFloatSize GetParentSize();
  virtual T3DBasis GetParentCoord();
  virtual TSize GetOrigSize() { return {}; }

  // ---- Loading ----
  virtual void LoadParams(TKivObjectProps* AProps, bool AReload);
  virtual void LoadSubObjects();
  virtual void ReadParams(TKivObjectProps* AProps, bool AReload);
  void RereadParams(bool Recursive);

  // ---- Time ----
  virtual void SetTime(double T, bool AFlag, bool Recursive);
  virtual void InternalSetTime(double T, bool AFlag, bool Recursive);
  double GetTimes(TKeyFrameOrigin Origin) override;

  // ---- Placement and hit testing ----
  void UpdateCoord(bool Recursive) override;
  void ImplementParentsCoords(double Kx, double Ky);
  TCoordMatrix CalcSelfMatrix(double Kx, double Ky) const;
  T3DPoint ImplementParentZ(const TFloatSize& ParentSize, const T3DBasis& ParentBasis) const;
  bool IsVisibleSide();
  void GetARoundBox3D(float Margin, T3DPoint (&Corners)[4]);
  // Corners 0..High (at most 3), projected through the slide's camera.
  void GetARoundBoxFlat(float Margin, TFloatPoint* Points, int32_t High);
  virtual bool SelfHitTest(const TFloatPoint& ScreenPoint, float& LocalX, float& LocalY);
  using TExtHitTestFunc = std::function<bool(TKivObject*)>;
  virtual TKivObject* HitTestEx(float X, float Y, TFloatPoint& Local, const TExtHitTestFunc& Filter);
  virtual TKivObject* HitTest(float X, float Y, TFloatPoint& Local, bool Deep);
  TFloatPoint _3DPointToPos(const T3DPoint& P);
  float MouseMoveToZPos(const T3DPoint& P, float DeltaZ);

  // ---- Visible size pass (run by the slide) ----
  // Appends the time of each keyframe of the subtree not yet in the list.
  void RecGetTimes(std::vector<double>& Times);
  void RecResetKxKyMinZ();
  void RecUpdVisSize();
  void RecImplementVisSize(bool Force, bool Changed);
  void SetVisTimes(double TimeIn, double TimeOut);

  // ---- Drawing ----
  void DrawTo(T3DDrawer* Drawer) override;
  virtual void InternalDraw(T3DDrawer*) {}
  virtual void Preload(T3DDrawer* Drawer);
  void PreloadEx(T3DDrawer* Drawer, double TimeFrom, double TimeTo) override;
  virtual bool IsPreloaded(double T);

  // ---- Drawable item answers ----
  float GetOpacity() override;
  float GetBlur() override;
  int32_t GetBlurType() override { return BlurMode; }
  double GetBokehCoefF() override;
  double GetBokehAngle() override;
  bool IsOpacityInheritable() override;
  bool IsColorisationInheritable() override;

  // The colour-profile table of the object's picture (nil for most objects).
  virtual TSysBitmap* GetEmbeddedProfile() { return nullptr; }
  // The grade of the current time on Screen: the filter chains of the two
  // keyframes around it (or the picture's profile) as lookup textures,
  // blended by the colour cursor's fraction.
  TColorGradeParams ColorGradeOn(T3DScreen* Screen);
  TColorGradeParams GetColorGrade(T3DDrawer* Drawer) override;

  // ---- Change tracking ----
  bool GetModified() override;
  bool PropertiesModified();
  virtual void ResetModifiedFlags(bool Recursive);
  bool ModifiedDueToColor();
  // Whether a colour filter of the keyframes around the current time applies.
  bool ColorFilterActive() const;

  // ---- Setters (each marks Changed only on a real change) ----
  void SetShadowEnable(bool Value);
  void SetShadowDistance(float Value);
  void SetShadowAngle(double Value);
  void SetShadowParams(const TShadowParams& Value);
  void SetHideFront(bool Value);
  void SetHideBack(bool Value);
  void SetChildInvisible(bool Value);
  virtual void SetPressed(bool Value) { Pressed = Value; }
  void SetTreeNode(bool Value) { TreeNode = Value; }
  void SetSize(const TFloatSize& Value) { Size = Value; }

protected:
  void Dispose() override;
  virtual void InitParams() {}
  // Steps of UpdateCoord that belong to image objects: an effect buffer
  // takes the slide's size before the zoom is found, and the mip level is
  // chosen once the placement is known.
  virtual void UpdateEffectBufferSize() {}
  virtual void UpdateMipIndex() {}
  // Whether ReadParams defaults "ShadowEnable" to on (text objects only).
  virtual bool ShadowOnByDefault() const { return false; }

private:
  std::vector<TKivObject*> FChildren;  // drawing order; not owning
  float FTrigAngles[3] = {};  // the angles the sines and cosines belong to
  bool FTrigValid = false;
};

// The factory chain: each contributor keeps the previous value and passes
// every type it does not know on. A nil result means no object.
using TObjFunc = TKivObject* (*)(TKivObjectType ObjectType, TKivObject* Parent, TKivObjectProps* Props);
extern TObjFunc ObjFunc;

// The stored value of one field in a keyframe (its default when the keyframe
// does not carry it).
float GetKfValue(const TKivKeyFrame* KeyFrame, int32_t Field);
// The zoom that makes B fit inside A; 0 when B has a zero side.
double GetFitInZoomF(const TFloatSize& A, const TFloatSize& B);
double GetFitInZoom(const TSize& A, const TSize& B);
