#pragma once
// The content control of an item view cell that shows a thumbnail: the
// picture fitted into the image area with a drop shadow under it, and a
// one-line caption below (a file name: one too long is cut in the middle,
// keeping its extension). It loads nothing itself: it asks its host for a
// thumbnail of the size its image area needs (OnAddTask, cancelled with
// OnDelTask) whenever it grows or its name changes, and the host hands the
// picture back with ReceiveImage; a picture made for a smaller area is
// refused unless forced. Captions, shadows and pictures are laid out and
// drawn only while the item is inside its view's visible area. Main thread
// only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/SlideTheme.h"

class TFrameCaption;
class TFrameListView;
class TImage;

// (item, name, size): start loading, or (size 0 x 0) cancel, a thumbnail.
using TImageRequest = TObjectMethod<TFrameControl*, const String&, const TSize&>;
// (item, answer): whether the item is worth drawing now.
using TIsDrawingCallback = TObjectMethod<TFrameControl*, bool&>;

// The far end of slides' thumbnail requests when the requests go to an
// object that may be freed before the slides (a file list whose thumbnails
// wait in the deferred-free queue). The slides and their copies hold a
// reference on the host; the answering object cuts the host when it goes,
// so a slide disposed after it cancels into nothing.
class TSlideTaskHost : public TRefObject {
public:
  TImageRequest OnAddTask;
  TImageRequest OnDelTask;

  void AddTask(TFrameControl* Item, const String& Name, const TSize& Size) {
    if (OnAddTask) OnAddTask(Item, Name, Size);
  }
  void DelTask(TFrameControl* Item, const String& Name, const TSize& Size) {
    if (OnDelTask) OnDelTask(Item, Name, Size);
  }
  // The answering object goes: nothing is passed on any more.
  void Cut() {
    OnAddTask = {};
    OnDelTask = {};
  }
};

// A w x h picture scaled to fit W x H keeping its proportions (up or down).
TSize GetFitIntoSize(int32_t W, int32_t H, int32_t BoxW, int32_t BoxH);

class TFrameSlideItem : public TFrameControl {
public:
  // A nil allocator means DEFALLOCSLIDETHEME.
  TFrameSlideItem(TFrameListView* AOwner, TDrawFrame* AFrame, TAllocSlideTheme AAllocTheme);

  TSlideTheme* Theme = nullptr;  // child
  TAllocSlideTheme AllocTheme = nullptr;
  String Caption;
  TImage* Image = nullptr;  // owned
  TSize SourceSize{0, 0};
  TShadowImageParams Shadow;  // owned image
  TSize ShadowSize{0, 0};
  String ItemName;
  TFrameCaption* CaptionControl = nullptr;  // child, made on demand
  TFrameListView* OwnerView = nullptr;
  TDrawTransform DrawTransform;
  TImageRequest OnAddTask;
  TImageRequest OnDelTask;
  TIsDrawingCallback OnIsDrawing;

  virtual void SetItemName(const String& AName);
  virtual String GetItemName() { return ItemName; }
  virtual TFrameSlideItem* Duplicate(TDrawFrame* AFrame);
  virtual bool ReLoad(bool Force);

  void SetCaption(const String& Text);
  const String& GetCaption() const { return Caption; }
  void SetFontParams(const TFontParams& F);
  void SetNewOwner(TFrameListView* View);
  // Takes over Image when accepted (true); a refused image stays the caller's.
  bool ReceiveImage(TImage* AImage, const TSize& Size, const TSize& ASourceSize, bool Force);
  void DoSetImage(TImage* AImage);
  bool IsImageReady();
  bool IsInited();
  TRect GetImageBounds();
  TRect GetCaptionBounds();
  TRect GetFitImageRect();
  // Copies the slide; a copy asks the same task host.
  void Assign(TFrameSlideItem* Source);
  // Sends OnAddTask and OnDelTask to Host and keeps a reference on it.
  void SetTaskHost(TSlideTaskHost* Host);
  bool IsDrawing();
  void UpdateInit();
  bool DoUpdateShadow(const TSize& Size, TShadowImageParams& AShadow);

  void DoAfterSetOrigin() override;
  void DoAfterSetSize() override;
  void DoPaint(TDrawSurface* Surface) override;
  TFontParams GetControlFont() override;
  int32_t HitTest(int32_t X, int32_t Y) override;

protected:
  void Dispose() override;

private:
  TSize FittedSize();
  TRef<TSlideTaskHost> FTaskHost;
};
