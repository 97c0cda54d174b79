#pragma once
// The root of one slide's object tree.
//
// The slide producer makes one per slide index, fills it from the project
// with LoadNew, gives it the produced picture's size and then, per frame,
// sets its time and draws it. The slide answers every object's questions
// about the slide as a whole: its times (keyframe origins), size, camera,
// host and opacity. Unlike other scene objects the slide owns its property
// node, and its creator holds the slide's reference.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "slideshow/scene/KivObject.h"
#include "slideshow/scene/SlideBackground.h"

class TIniList;
class TImage;
class TSysBitmap;
class TKivFilter;

// Mouse events handed in by the preview, and the keys and buttons held.
enum TMouseAction : uint8_t { mDown, mUp, mMove };
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

class TKivSlide : public TKivObject {
public:
  TKivSlide(TKivSlideHost* AHost, int32_t AIndex, TRefObject* AOwner);

  TKivSlideHost* Host = nullptr;  // not owned
  TRefObject* Owner = nullptr;    // not owned
  double LocalTime = 0;
  bool VisibleSizesComputed = false;
  double LastTime;  // NaN until the first SetTime
  int32_t OwnerIndex = 0;
  int32_t SlideIndex = 0;
  double BeginTime = 0;
  double NextEffectBegin = 0;
  double PrevEffectDuration = 0;
  double NextEffectDuration = 0;
  bool InEditor = false;
  TFloatSize VisibleSize;  // the produced picture's size
  bool Calculating = false;
  double RestoreTime = 0;
  TBackgroundParams Background1;
  TBackgroundParams Background2;  // faded in over background 1
  float Background2Opacity = 0;   // 0 to 1
  // Objects of other slides drawn with the backgrounds: those before their
  // slide's first splitter (not owned; their slides must outlive the use).
  std::vector<TKivObject*> AdditionalBgItems1, AdditionalBgItems2;
  // Set by a renderer for one draw in which the one child covers the whole
  // slide opaquely, and cleared after it: that draw leaves out the
  // backgrounds (the child's pixels replace them) and the child may write
  // its pixels without blending.
  bool BackgroundHidden = false;
  // Called between the background and the children when set.
  std::function<void(T3DDrawer*)> OnAfterBackground;
  // The colour lookup from the texture's profile into the host's (owned);
  // nil when the texture needs no colour change.
  TSysBitmap* TextureLookup = nullptr;
  TKivFilter* Filter = nullptr;  // the transition into the slide, set by the show's producer; owned

  // Loads times and the object tree from the project's sections. With ACopy
  // the slide keeps copies of the three sections and loads from them.
  void LoadNew(TIniList* Main, TIniList* Slide, TIniList* Times, bool ACopy, int32_t AIndex, bool AKeepTimes,
               double PrevEffectTime, double NextEffectTime);

  // Reads background 1 from the slide's keys, or from [Main]'s "opt_" keys
  // when the slide has no style of its own.
  void LoadFoneParamsNew(TIniList* Main, TIniList* Slide);
  // Each sets one field of background 1 and marks the slide changed when
  // the value differs.
  void SetFillMode(TFillMode Mode);
  void SetColor1(const TFColor& Color);
  void SetColor2(const TFColor& Color);
  void SetTextureName(const String& Name);
  void SetTextureSize(float ASize);
  // Sets background 2 completely and its opacity (0 to 1).
  void SetAlphaFone2(float Opacity, TFillMode Mode, const TFColor& Color1, const TFColor& Color2,
                     const String& TextureName, float TextureSize);
  // Additional items 1 from SlideA, 2 from SlideB: the children before the
  // slide's first splitter; a nil slide leaves its list as it is.
  void SetAdditionalBgItems(TKivObject* SlideA, TKivObject* SlideB);
  // The texture of Params, from the slide's cache of two or loaded through
  // the host's file accessor and reduced while its tile fits twice; nil when
  // there is no texture. TexW and TexH: the tile in slide pixels. The image
  // belongs to the cache and stays valid until the next call.
  TImage* NeedTexture(const TBackgroundParams& Params, double& TexW, double& TexH);

  double GetTimes(TKeyFrameOrigin Origin) override;
  double GetFullTime() const { return NextEffectBegin - BeginTime + NextEffectDuration; }
  T3DPoint GetCamera() const { return {Size.cx * 0.5f, Size.cy * 0.5f, -Size.cy}; }
  TFloatSize GetParentSize() override { return Size; }
  T3DBasis GetParentCoord() override;
  TKivSlide* GetSlide() override { return this; }
  TKivSlideHost* GetHost() override { return Host; }
  bool SelfHitTest(const TFloatPoint&, float& LocalX, float& LocalY) override;
  virtual float SlideOpacity() { return 100; }
  void SetTime(double T, bool AFlag, bool Recursive) override;
  void UpdateCoord(bool Recursive) override;
  // Finds every object's largest on-screen size over all keyframe times of
  // the slide; runs once per load (see VisibleSizesComputed).
  void CalcVisSize(bool Force);
  void VisSizeUpdate(const TFloatSize& ASize);
  void InternalSetTime(double T, bool AFlag, bool Recursive) override;
  // The filter of click hit tests: objects transparent for click are passed
  // over.
  static bool ExtHitTest(TKivObject* Obj) { return !Obj->TransparentForClick; }
  // Hands a mouse event to the object under (X, Y) (objects transparent for
  // click are passed over): a press marks it pressed, a release over a
  // pressed object delivers its action in Action (else DEFACTION). Nothing
  // happens unless Enabled and no key but the left button is held. Returns
  // the object hit, or nil.
  TKivObject* MouseProc(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Event,
                        TKivActionInfo& Action, bool Enabled);

  // Draws the background and then the children, each under the screen state
  // current when the slide began.
  void DrawTo(T3DDrawer* Drawer) override;
  // A slide of one child, a plain opaque picture over its whole viewport
  // (FirstChildHidesBackground), with nothing drawn before or after it;
  // with Inside the slide also lies one to one on the viewport and the
  // picture exactly over the slide.
  bool IsOneOpaqueDraw(const TScreenState& State, bool Inside) override;
  // Whether the slide's one picture has a texel for each pixel of the slide,
  // uncropped: drawn over its whole viewport (IsOneOpaqueDraw with Inside),
  // each pixel's centre falls on a texel's, so the picture moved by a
  // fraction of a pixel samples the same texels as its frame's pixels.
  bool PictureOnPixels();
  // One background into the projected slide rectangle (Corners: top-left,
  // top-right, bottom-right, bottom-left).
  void Draw1Fone(T3DDrawer* Drawer, const TFloatPoint (&Corners)[4], const TBackgroundParams& Params,
                 uint8_t Alpha);

protected:
  void Dispose() override;

private:
  T3DBasis FCentreBasis;  // GetParentCoord for FCentreSize
  TFloatSize FCentreSize{-1, -1};
  TIniList* FMainCopy = nullptr;  // owned copies, made only when asked to copy
  TIniList* FSlideCopy = nullptr;
  TIniList* FTimesCopy = nullptr;
  struct TCachedTexture {
    String Key;  // BackgroundTextureKey of the request
    TImage* Image;
  };
  std::vector<TCachedTexture> FTextureCache;  // at most two, oldest first; owned
  void FreeCopies();
  void FreeBackgroundTextures();
  // A new reference (or nil); also makes the slide's colour lookup.
  TImage* LoadTexture(const TBackgroundParams& Params, const String& Key, double& TexW, double& TexH);
  void DrawTexture(T3DDrawer* Drawer, const TFloatPoint (&Corners)[4], const TBackgroundParams& Params,
                   uint8_t Alpha);
  // The children over whatever the backgrounds left, in State.
  void DrawChildren(T3DDrawer* Drawer, const TScreenState& State);
  // Whether the first child is a plain picture without alpha that leaves no
  // pixel of the viewport of State to the backgrounds under it.
  bool FirstChildHidesBackground(const TScreenState& State);
};
