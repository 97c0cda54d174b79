#pragma once
// The slide compositor: the object through which every slide, scene object,
// transition and overlay reaches the GPU.
//
// One compositor serves one scene screen. It owns the effect programs, the
// post-filters, three render-target pools, the shared image textures, the
// transition executor and a stack of program overrides. DrawItem draws an
// item tree under a screen state and wraps each item in the passes its
// answers call for: an off-screen group for inherited opacity or
// colourisation, a blur or a sharpening pass. Scene objects draw with the
// primitives (images, boxes, fills), view ports and the open passes
// (blurred shadows, frame sharpening, motion blur).
//
// Everything runs on the thread that owns the screen's renderer; Lock is
// taken only by Init.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/compositor/TransitionFilters.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "graphics/geometry/FloatTypes.h"

class TBlurFilter;
class TBoxAntialiaser;
class TCriticalSection;
class TCustomD3DEffecter;
class TCustomTexture;
class TDirectionBlurFilter;
class TDrawFilter;
class TDrawItem;
class TEffController;
class TImage;
class TKivFilter;
class TList;
class TNormalMapEnlargeFilter;
class TRenderTargetManager;
class TRenderTargetTexture;
class TShader;
class TSysBitmap;
class TTextureSource;
class TYUVImage;
class T3DScreen;

enum TRenderMode : uint8_t { rm_Screen, rm_Bitmap };

enum TFilteringMode : uint8_t { fm_Nearest, fm_Bilinear, fm_Default };

// Where the first colour of a box gradient sits.
enum TBoxDirection : uint8_t {
  d_TopLeft,
  d_TopRight,
  d_BottomRight,
  d_BottomLeft,
  d_Bottom,
  d_Top,
  d_Left,
  d_Right,
  d_Center
};

// Drawing options of an image.
struct TBitmapExtParams {
  bool Antialiased = false;
  bool Premultiplied = false;  // the texture holds premultiplied colour
  float Opacity = 100;         // percent
  TFilteringMode Filtering = fm_Default;
  TFloatRect SourceRect;  // level-0 pixels; empty: the whole image
  bool ApplyColor = false;
  TFColor Color{255, 255, 255};
  int32_t MipIndex = 0;
  float MipLODBias = 0;
  bool Atlas = false;
  int32_t AtlasColumns = 1, AtlasRows = 1;
  TFColorA BorderColor = CLA_WHITE;
  TColorGradeParams ColorGrade;
  int32_t MaskType = 0;  // 2: a height map drawn as a normal map
};
inline const TBitmapExtParams DEFBITMAPEXTPARAMS{};

// Drawing options of a box.
struct TBoxExtParams {
  bool AALeft = false, AATop = false, AARight = false, AABottom = false;
  TBoxDirection Direction = d_Center;
  TFColorA Color1 = CLA_BLACK, Color2 = CLA_BLACK;
  TFloatSize Size{1, 1};  // in units of the two axes
  float Opacity = 100;    // percent
  TColorGradeParams ColorGrade;
};
inline const TBoxExtParams DEFBOXEXTPARAMS{};

// Opacity in percent as a byte: x 2.55 truncated, clamped to 0..255.
uint8_t OpacityToByte(double Opacity);
// Alpha of a colour at an opacity: unchanged at 100 or more, else
// trunc(alpha x Opacity / 100).
TFColorA ColorAtOpacity(TFColorA C, float Opacity);

// The largest size of Size's aspect inside Box, the smallest covering it,
// and the fitted size never larger than Size.
TSize FitSizeKeepAspect(const TSize& Size, const TSize& Box);
TSize CoverSizeKeepAspect(const TSize& Size, const TSize& Box);
TSize MinSizeKeepAspect(const TSize& Size, const TSize& Box);

// The offsets in pixels of two slides a transition's frame moves whole
// (T3DDrawer::FilteredIsShift): B's, and A's when MovesA (else A stands).
struct TSlideShift {
  TFloatPoint A, B;
  bool MovesA = false;
};

// A transition's frame that shows one slide drawn as it stands and the other
// through transparency triangles over its own place (T3DDrawer::
// FilteredIsMask): the triangles in frame pixels, and which slide shows
// through them (the outgoing one when MasksA, else the incoming one).
struct TSlideMask {
  std::vector<TMaskTriangle> Triangles;
  bool MasksA = false;
};

class T3DDrawer : public TRefObject {
public:
  explicit T3DDrawer(T3DScreen* AScreen);

  TCriticalSection* FLock = nullptr;
  T3DScreen* Screen = nullptr;  // not owned
  TRenderTargetManager* Targets = nullptr;       // premultiplied, buffer size
  TRenderTargetManager* AccumTargets = nullptr;  // premultiplied 64-bit, buffer size
  TRenderTargetManager* SmallTargets = nullptr;  // 256 x 256
  TTextureSource* TexSource = nullptr;
  TBoxAntialiaser* BoxAntialiaser = nullptr;  // made on first use
  TScreenState CurState;
  TScreenState FrameUnsharpState;
  TScreenState BlurSavedState;
  TRect BlurBounds;
  TScreenState MotionSavedState;
  TScreenState FilterState;
  int32_t DrawDepth = 0;
  TList* BlurItems = nullptr;  // TDrawItem, not owned, outermost first
  T3DPoint Camera;
  TFloatSize SharpenSceneSize;
  TCustomD3DEffecter* Effecter = nullptr;
  TDrawItem* FilterItem = nullptr;
  // The opacity a dissolve lends the incoming slide drawn straight into the
  // frame (255 otherwise), multiplied into the opacity of DrawImage.
  uint8_t ItemAlpha = 255;
  // Set while a moving transition draws a slide straight into the frame:
  // DrawImage leaves out the antialiasing fringe of the picture's edges,
  // which the slide's cell, drawn at whole pixels, never had.
  bool NoEdgeFringe = false;
  TRenderTargetTexture* FrameUnsharpTarget = nullptr;
  TRenderTargetTexture* BlurTarget = nullptr;
  TShader* UnsharpShader = nullptr;
  TShader* VideoMaskShader = nullptr;
  TShader* ColorGradingShader = nullptr;
  TShader* ColorGradeLinearShader = nullptr;
  TShader* ColorGradePremShader = nullptr;
  TShader* ColorGradeLinearPremShader = nullptr;
  TShader* MotionBlurShader = nullptr;
  TShader* NormalMapShader = nullptr;
  TShader* ChromaMapShader = nullptr;
  TShader* HeightMapShader = nullptr;
  TShader* Premul4Shader = nullptr;
  TShader* Premul3Shader = nullptr;
  TShader* BlendModesShader = nullptr;
  TShader* GradMaskShader = nullptr;
  TBlurFilter* BlurFilter = nullptr;
  TDirectionBlurFilter* DirBlurFilter = nullptr;
  TNormalMapEnlargeFilter* EnlargeFilter = nullptr;
  TRect BufRect;
  TRenderTargetTexture* MotionAccum = nullptr;
  TRenderTargetTexture* MotionPrev = nullptr;
  TList* YUVList = nullptr;
  TList* ShaderStack = nullptr;  // TShader, not owned, innermost last
  TRenderMode RenderMode = rm_Screen;

  // Makes the programs, filters and buffers; again only re-checks the
  // buffers.
  void Init();
  bool GetInited() const;
  TShaderAwaliability CanUseShader() const;
  void Lock();
  void Unlock();

  // A video frame image on this drawer's screen (the options of T3DYUV);
  // the drawer lists it until it is disposed and releases its textures when
  // the drawer goes first. The caller owns the reference.
  TYUVImage* AllocYUV(int32_t Width, int32_t Height, bool IsRGBA, bool Is16Bit);
  // Forgets Sender (an image made by AllocYUV).
  void RemoveYUV(TRefObject* Sender);

  // Draws an item tree under State and restores the previous state.
  bool DrawItem(TDrawItem* Item, const TScreenState& State);
  // Draws an item under the current state, applying its passes.
  bool DrawItemWithoutScreenState(TDrawItem* Item);
  // Brackets Item->DrawTo in a scene (only the outermost call).
  bool DrawItemInt(TDrawItem* Item);
  bool BeginDraw();
  bool EndDraw();
  void Clear(const TFColorA& Color, bool ClearDepth);
  void ClearEx(const TFColorA& Color, const TRect& R);
  // Pushes an override program; nil pops.
  void SetShader(TShader* Shader);

  TScreenState GetStateForRT(const TScreenState& State) const;
  TScreenState GetStateForFilter(const TScreenState& State) const;
  // One scene unit is one pixel, placed at Offset.
  void SetIdentityState(const TFloatPoint& Offset);
  void SetStateForRect(const TFloatRect& R, const TFloatPoint& Offset);
  TRect GetViewport() const;
  // The pixel scale of the current state.
  double GetWidthForBlur() const;
  // Sizes the pools, the filters and the executor to the current view.
  void CreateBuffersIfNeeded();

  // In bitmap mode reads the frame into Bitmap; in screen mode answers True
  // and leaves it alone.
  bool GetBuffer(TSysBitmap* Bitmap);
  // The frame as a new image (nil when nothing can be read).
  TImage* GetImage();

  // Blur, sharpening and motion-blur passes.
  void Make_Blur_Levels(TDrawItem* Item, float Radius);
  void MakeUnsharp(TDrawItem* Item, float Amount);
  void UpdateBlurAroundBox(const T3DPoint& P, const TFloatPoint& Origin, const T3DVector& XAxis,
                           const T3DVector& YAxis, const TFloatRect& Rect);
  void UpdateBlurAroundBox2(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const T3DPoint& P4);
  TFloatPoint ProjectPoint(const T3DPoint& P) const;
  void StartBlurring();
  void EndBlurring(float Radius, bool Full);
  void StartUnsharping();
  void EndUnsharping(float Amount);
  void StartMotionBlur();
  void MotionBlurStep(double W1, double W2);
  void EndMotionBlur();

  // View ports, transitions and background targets.
  void DrawViewport(TDrawItem* Stencil, TDrawItem* Content, TImage* DefaultContent, int32_t MaskMode,
                    int32_t BlendMode, double Opacity, const TFlatVector& Displacement,
                    const T3DVector& ChannelDisplacement);
  void DrawItemsFiltered(TDrawItem* A, TDrawItem* B, TKivFilter* Filter, const TScreenState& State,
                         const TFloatSize& Size);
  // Whether DrawItemsFiltered of the same arguments draws A and then B over
  // it with one opacity (Alpha, 0..255): straight into the frame (B one
  // opaque picture over its view port) or through the transition's cell over
  // the whole view port; or B alone (Alpha 255). Wherever B alone is opaque
  // its frame is then the frame of A alone and that of B alone mixed by
  // Alpha. Makes the filter of the scene as drawing would.
  bool FilteredIsDissolve(TDrawItem* B, TKivFilter* Filter, const TScreenState& State, const TFloatSize& Size,
                          uint8_t& Alpha);
  // Whether DrawItemsFiltered of the same arguments draws the two slides
  // moved whole, each one opaque picture straight into the frame at its
  // scene origin moved by an offset (its edges without their fringe): a push
  // moves both (Shift.MovesA), a slide moves B over A drawn as it stands.
  // Shift holds the offsets in pixels. Makes the filter of the scene as
  // drawing would.
  bool FilteredIsShift(TDrawItem* A, TDrawItem* B, TKivFilter* Filter, const TScreenState& State,
                       const TFloatSize& Size, TSlideShift& Shift);
  // Whether DrawItemsFiltered of the same arguments draws one slide
  // straight into the frame as it stands and the other into the cell over
  // the whole frame, shown through the filter's transparency triangles that
  // sample the cell where they lie (a wipe, a shape, a clock hand or a
  // broom): Mask holds the triangles and which slide they show. Makes the
  // filter of the scene as drawing would.
  bool FilteredIsMask(TDrawItem* A, TDrawItem* B, TKivFilter* Filter, const TScreenState& State, TSlideMask& Mask);
  TEffController* GetEffController(TDrawItem* Item, bool Flag, const TScreenState& State);
  TCustomTexture* StartCustEffBg();
  void EndCustEffBg();
  void DrawTargetWithAlpha(TCustomTexture* Target, uint8_t Alpha, const TScreenState& State);

  // Images, boxes and fills.
  void DrawImage(TImage* Image, const T3DPoint& P, const TFloatPoint& Center, const T3DVector& XAxis,
                 const T3DVector& YAxis, const TBitmapExtParams& Params);
  void PreloadImage(TImage* Image, const TBitmapExtParams& Params);
  void DrawBox(const T3DPoint& P, const TFloatPoint& Center, const T3DVector& XAxis, const T3DVector& YAxis,
               const TBoxExtParams& Params);
  void DrawParallBox(const TFloatPoint& A, const TFloatPoint& B, const TFloatPoint& C, const TFColorA& Color);
  void DrawBorderBoxes(const T3DBasis& Basis, const TFloatPoint& Center, const TFloatPoint& Border,
                       const TFloatSize& Size, const TFColorA& Color, float Opacity, bool Antialiased);
  void DrawHider(const TFColor& Color);

protected:
  void Dispose() override;

private:
  // Pushes Target (level 0) as the render target; false when it has no
  // device texture. Without Keep a pooled target (an alpha target with
  // transparency) is bound cleared to transparent black, so the passes
  // draw no clearing quad of their own.
  bool PushTarget(TCustomTexture* Target, bool Keep = false);
  void PopTarget();
  // Binds a grade's programs and tables (Prem: the premultiplied ones);
  // false for no grade.
  bool ApplyGrade(const TColorGradeParams& Grade, bool Prem);
  void ClearGrade();
  void FragmentConstant(int32_t Index, float X, float Y = 0, float Z = 0, float W = 0);
  // Sharpens Target onto the current target (steps shared by the item and
  // the frame pass).
  void DrawUnsharpTarget(TRenderTargetTexture* Target, const TScreenState& State, float Amount);
  void DrawGroup(TDrawItem* Item, bool A, bool C, bool& Result);
  void SetCamera(const TScreenState& State);
  // The transition's filter for State's scene (made again when the scene
  // moved), set to the transition's phase; nil when the effect has none.
  TDrawFilter* PhasedFilter(TDrawItem* B, TKivFilter* Filter, const TScreenState& State);
};
