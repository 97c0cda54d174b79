#pragma once
// Turns a slide index of a show into a drawable slide: a slide scene loaded
// from the slide's section, sized for the output and wrapped with its times
// and its incoming transition in a draw container. Also the geometry that
// maps the show's virtual screen onto the output view: the slide rectangle,
// fitted inside the view or covering it ("overdrive"), and the size slides
// are loaded at.
//
// No lock: one thread at a time (the encoder's render thread or the
// preview's slide loader).

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/engine/KivTypes.h"

class TDrawContainer;
class TImage;
class TIniList;
class TKivDialog;
class TKivSlide;
class TKivSlideHost;
class TKivSource;
class TVideoFrameFactory;

// The video frame factory slides decode their clips into (nil: none).
using TOnGetFactory = std::function<TVideoFrameFactory*()>;
// The image of a transition resource of the preview, by index (nil: none).
using TOnHostCallback = std::function<TImage*(int32_t Index)>;

// The ratio of old projects whose view has no height.
inline constexpr double DefaultSlideRatio = 1.333333333;

class TSlideProducer : public TRefObject {
public:
  // Without AHost the producer makes a host of its own over the source's
  // file accessor (with the callbacks and the buttons folder of the show)
  // and frees it; a given host is shared with its giver.
  TSlideProducer(TKivSource* ASource, bool AOwnsSource, bool AForEncoding, TKivSlideHost* AHost,
                 TOnHostCallback AOnHostCallback, TOnGetFactory AOnGetFactory);

  TKivSource* Source = nullptr;
  bool OwnsSource = false;
  bool OwnsHost = false;
  TSize ViewSize;
  float ScaleX = 100, ScaleY = 100;  // output scale in percent
  double Ratio = DefaultSlideRatio;  // width to height of the show's slides
  bool Overdrive = false;            // the slide covers the view (cut at the edges)
  float CenterX = 0, CenterY = 0;
  int32_t SlideWidth = 0, SlideHeight = 0;  // the slide rectangle in view pixels
  TSize VirtSize{1920, 1080};               // the show's virtual screen
  int32_t Cursor = 0;                       // where GetVisibleInterval resumes
  TKivSlideHost* Host = nullptr;
  bool ForEncoding = false;
  String ButtonsPath;
  TOnHostCallback OnHostCallback;
  TOnGetFactory OnGetFactory;

  // Holds AClock (may be nil); every container gets it.
  void SetTiming(ITiming* AClock);
  ITiming* GetTiming() const { return Timing; }

  void SetSize(const TSize& Size, float AScaleX, float AScaleY, bool AOverdrive);
  void SetViewSize(const TSize& Size);
  // Also the host's; the slide size is not recomputed.
  void SetVirtSize(const TSize& Size);
  bool GetOverdrive() const { return Overdrive; }

  // The slide rectangle inside the current view, clipped to it; the null
  // rectangle when nothing of it is seen.
  TRect GetViewPortRect() const;
  // The same for a view of Size (the ratio of the virtual screen); in
  // overdrive the unclipped rectangle when something of it is seen.
  TRect GetViewPortEx(const TSize& Size) const;
  // The size slides are loaded at (the slide rectangle at scale 100); False
  // with a 32 pixel wide stand-in when that is narrower than 32.
  bool GetLoadSlideSize(TFloatSize& Size) const;

  // The slide of Index (of a later pass: taken modulo the slide count) with
  // its transition, for repetition Pass; Index below 0 the lead-in with only
  // the background of slide 0. Nil without a section or when loading raised.
  // The caller owns the result.
  TKivSlide* GetKivSlide(int32_t Index, int32_t Pass);
  // The small slide of a custom transition (its section), lasting the
  // section's "CustomEffTime"; each is numbered anew. Nil when loading
  // raised. The caller owns the result.
  TKivSlide* GetEffectSlide(TIniList* Section);
  // The preview's dialog slide named Name: "help" is the first section
  // "dialog_<n>_" whose "help" is set; another name is looked up among the
  // custom dialogs of [Main] (letter case ignored) or taken as the section
  // "dialog_<Name>". Sized like a slide, at time 0. Nil without a section or
  // when loading raised. The caller owns the result.
  TKivDialog* GetKivDialog(const String& Name);
  // Times of Index on the endless time line (see TKivSource).
  TSlideTimes GetTimesWithOffs(int32_t Index) const;
  // A container for Index: its times, the clock and the slide (nil when it
  // has none). The caller owns the result.
  TDrawContainer* GetDrawContainer(int32_t Index);
  // The slides the root item needs at T: the one playing and, while its
  // successor's transition runs, that one too.
  void GetVisibleInterval(double T, int32_t& First, int32_t& Last);

  // The section of that name of the show (nil when missing).
  TIniList* OnGetProjSect(const String& Name) const;
  // The size of the slide rectangle in the view.
  TSize OnGetSize() const;

  // The slide size of a view of View pixels at the scales for a slide of
  // ARatio: fitted or covering, rounded halves to even, an odd side below
  // the view's made even.
  static TSize CalcSlideSize(const TSize& View, double ARatio, float AScaleX, float AScaleY, bool AOverdrive);

protected:
  void Dispose() override;

private:
  ITiming* Timing = nullptr;  // one reference

  double VirtRatio(const TSize& Size) const;
  // The slide's size is the load size; its zoom maps that onto the slide
  // rectangle.
  void SizeSlide(TKivSlide* Slide) const;
  void ZoomSlide(TKivSlide* Slide) const;
};
