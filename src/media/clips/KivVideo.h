#pragma once
// A video clip on a slide (scene objects of kind pot_Video).
//
// The object reads its clip keys, takes the shared wrapper of its clip and
// show repetition (TExtractorWrapper) and turns the slide's time into the
// clip's video time: the frame at the clip's start shows before the clip's
// place on the slide, the last frame stays after its end. It draws the
// extractor's current GPU frame with crop and pixel aspect, border, display
// rotation, chroma key, deinterlacing, blending towards the next frame and
// the object's colour grade; a clip without video shows a placeholder (a GIF
// the frame source refuses shows as its still picture instead). It
// handles no sound: the soundtrack reads the clip's keys itself.
//
// While encoding every draw waits for the frame of its time; in the preview
// drawing never waits, except into a bitmap.

#include <cstdint>

#include "base/Types.h"
#include "media/clips/VideoClipKeys.h"
#include "media/clips/VideoClipLayout.h"
#include "slideshow/scene/KivObject.h"

class TExtractorWrapper;
class TImage;
class TShadow;
class TFrameSource;
class TVideoFrameExtractor;

class TKivVideo : public TKivObject {
public:
  TKivVideo(TKivObject* AParent, TKivObjectProps* AProps);

  String ClipGUID;  // emptied when the project has no clip of that GUID
  TExtractorWrapper* Wrapper = nullptr;  // one reference
  TImage* ErrorImage = nullptr;          // owned: the placeholder, or a refused GIF's still
  double PixelAspect = 1.0;
  int32_t ImageIndex = NOIMAGEINDEX;
  TClipTiming Timing;
  bool AutoRotate = false;
  int32_t RotateAngle = 0;
  TDeinterlaceType DeinterlaceType = tdt_Auto;
  bool Antialiased = true;
  bool ChromaEnable = false;
  T3DPoint ChromaKey;  // red, green, blue 0..1
  float ChromaDelta = 0;
  int32_t LastChange = 0;  // the extractor's change count at the last draw
  bool PlayStarted = false;
  bool Reverse = false;

  // The wrapper's live parts: nil without wrapper, extractor or source.
  TVideoFrameExtractor* GetExtractor() const;
  TFrameSource* GetSource() const;
  // Rotation of the decoded picture as shown: the video's own plus the
  // object's, when AutoRotate and the clip has video; else 0.
  int32_t GetRotation() const;

  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  void InternalSetTime(double T, bool AFlag, bool Recursive) override;
  void DrawTo(T3DDrawer* Drawer) override;
  void InternalDraw(T3DDrawer* Drawer) override;
  void PreloadEx(T3DDrawer* Drawer, double TimeFrom, double TimeTo) override;
  bool IsPreloaded(double T) override;
  bool GetModified() override;
  TSize GetOrigSize() override;
  TSysBitmap* GetEmbeddedProfile() override;

  // The video time for T (ms from the slide's start).
  double LocalTime2ExtractorTime(double T);
  // Start of the clip's track in the show when it began on an earlier slide
  // ("opt_synchpos" of its first slide), else 0.
  double GetTrackStartTime();
  // The clip's full file name, or "Error: No SrcIni".
  String GetFileName() const;
  // Size, source rectangle, pixel aspect and border offset from the video's
  // size, the border record and the rotation.
  void UpdateSizeCropAspect();
  // Makes or renews the drop shadow (the shadow of the clip's box) when it
  // is enabled and the object has a size.
  void NeedShadow(T3DDrawer* Drawer);
  TShadow* GetShadow() const { return FShadow; }
  // The point of the source rectangle drawn at the object's origin, for the
  // drawing scale SX, SY (frame pixels to object units).
  using TKivParams::GetCenterPos;
  TFloatPoint GetCenterPos(float SX, float SY) const;

protected:
  void Dispose() override;

private:
  TShadow* FShadow = nullptr;  // owned
  void GetNewWrapper();
  void ReleaseWrapper();
  bool WrapperIDChanged() const;
  bool CheckVideoTrack();
  void LoadSource();
  String OwnIdent() const;
  bool HasLiveVideo() const;
  bool IsShown();
  // How the placeholder (or a refused GIF's still) is drawn: from the mip
  // level of its size on the screen, as a picture is.
  TBitmapExtParams ErrorImageParams();
  // Video objects of the slide sharing the clip or the main-object index.
  void UpdateRelatedObjects();
};
