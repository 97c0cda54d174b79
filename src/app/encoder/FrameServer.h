#pragma once
// Frame-server mode: a second process of the program renders a project into
// a render pool shared with the process that encodes. The parameter text
// the encoding side hands to that process, the process's entry
// (CreateFrameServer), the panel that keeps its render thread alive, and
// the shared pool's interface.
//
// Nothing in the program enters this mode: no encode asks for a frame
// server and start-up knows no "-frameserver" switch, and no shared pool
// exists yet. The pieces are complete so that the mode can be wired in.
//
// Parameter text: ten fields joined by "|": the frame-server name, output
// width and height, source width and height (0 and 0 from the encoder),
// frame-rate numerator and denominator, preview seconds (0: the whole
// show), the flag sum (FrameServerFlag...) and the project file.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "media/encode/FrameProducer.h"
#include "toolkit/core/FrameControl.h"

class TFormServices;
class TRenderMonitor;
class TSysBitmap;

inline constexpr int32_t FrameServerInterlaced = 1;
inline constexpr int32_t FrameServerSwapFields = 2;
inline constexpr int32_t FrameServerMotionBlur = 4;
inline constexpr int32_t FrameServerFillFrame = 8;
inline constexpr int32_t FrameServerCorrectRGB = 16;

struct TFrameServerParams {
  String Name;  // names the shared pool
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t SourceWidth = 0;
  int32_t SourceHeight = 0;
  int32_t RateNum = 0;
  int32_t RateDen = 0;
  int32_t PreviewSeconds = 0;
  int32_t Flags = 0;
  String ProjectFile;
};

// The parameter text of P.
String FrameServerParamText(const TFrameServerParams& P);
// Reads a parameter text: fields 1 to 8 that are missing or no whole
// number read as 0; a project file may itself hold "|".
TFrameServerParams ParseFrameServerParams(const String& Text);
// The producer's open parameters of a frame server: the frame and source
// sizes, preview, frame rate (numerator / denominator; 0 without a
// denominator) and the flags; the producer itself is not in frame-server
// mode (it renders for the shared pool).
TFrameProducerParams FrameServerProducerParams(const TFrameServerParams& P);
// The flag sum of a producer's open parameters (the launch's field 8).
int32_t FrameServerFlagsOf(const TFrameProducerParams& P);

// The arguments that start the program as a frame server: "-frameserver"
// and the parameter text as one argument (never re-split by a shell).
std::vector<String> FrameServerArgs(const TFrameServerParams& P);
// Starts the program again as a frame server (SelfExecutable with
// FrameServerArgs); false when it could not start.
bool LaunchFrameServer(const TFrameServerParams& P);

// The memory two processes share for frame-server mode: the render side
// puts pictures, the encoding side gets them. No implementation exists yet.
class TSharedPool : public TRefObject {
public:
  virtual void Abort() = 0;
  // Puts Rect of Bitmap as frame Index at Point of the slot.
  virtual bool Put(TSysBitmap* Bitmap, int32_t Index, const TRect& Rect, const TPoint& Point) = 0;
  // Copies frame Index into Bitmap.
  virtual bool Get(int32_t Index, TSysBitmap* Bitmap) = 0;
};

// The control a frame server's window holds: it owns the render thread and
// closes its window once the render loop has ended. Main thread.
class TServerPanel : public TFrameControl {
public:
  // Takes over Monitor (may be nil) and becomes its finish handler;
  // Services: the window it sits in (borrowed: the window owns the panel).
  TServerPanel(TFrameControl* Parent, TFormServices* Services, TRenderMonitor* Monitor);

  // The render thread's finish handler: closes the window.
  void DoClose(TRefObject* Sender);
  TRenderMonitor* Monitor() const { return FMonitor; }

protected:
  // Aborts the render thread, waits for it, closes and frees it.
  void Dispose() override;

private:
  TRenderMonitor* FMonitor;  // owned
  TFormServices* FServices;
};

// The entry of a frame-server process: opens a render thread on the project
// of Params and makes a window holding it in a TServerPanel. Returns the
// render monitor (owned by the panel), or nil when the text names no
// project or it cannot be opened (nothing is left open then).
TRenderMonitor* CreateFrameServer(const String& Params);
