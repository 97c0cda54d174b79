#pragma once
// A worker that makes text pictures and shadow pictures away from the
// caller's thread and hands them back on the main thread through the
// application's post man. Each requesting object (named by its identifier)
// has at most one waiting request: a newer one replaces it. Results of
// requests that were cancelled, replaced or outlived the producer's Close are
// dropped. The worker holds references to the producer, the file accessor and
// the request it works on, so closing never frees what it still uses; Close
// waits for it about 500 ms at most. The owner calls Close before it releases
// its reference (the worker's own reference lasts until the worker ends).
//
// Nothing in the program creates one yet: the slide host makes its pictures
// and shadows at once while its field for this worker is empty.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Monitor.h"
#include "base/Types.h"

class TAppPostBox;
class TFileAccessor;
class TImage;
class TShadow;

// Called on the main thread with the picture's name (empty without picture),
// the picture and the shadow; both become the receiver's (either may be nil).
using TTextImageReceiver = std::function<void(const String& Name, TImage* Image, TShadow* Shadow)>;

enum TImageTaskState : uint8_t { its_Waiting = 0, its_Taken = 1, its_Cancelled = 2 };

class TImageTask : public TRefObject {
public:
  String TextIdent;   // the long text identifier; empty for a box shadow
  String ShadowText;  // the shadow identifier text
  TTextImageReceiver Receiver;
  String ReceiverID;
  bool ShadowOnly = false;
  TImage* Image = nullptr;    // owned until delivered
  TShadow* Shadow = nullptr;  // owned until delivered
  TImageTaskState State = its_Waiting;

protected:
  void Dispose() override;
};

class TAsynTextProducer : public TActiveMonitor {
public:
  // Takes a reference on AFileAccessor and starts the worker.
  explicit TAsynTextProducer(TFileAccessor* AFileAccessor);

  void NeedBitmap(const TTextImageReceiver& Receiver, const String& ReceiverID, const String& TextIdent,
                  const String& ShadowText, bool ShadowOnly);
  // Nothing more reaches that receiver: its tasks are cancelled, the waiting
  // one removed.
  void ForgetReceiver(const String& ReceiverID);
  void Abort() override;
  // Aborts, waits for the worker (about 500 ms at most), drops all tasks.
  void Close();

  int32_t GetTaskCount();
  bool IsFinished() const { return Finished; }

protected:
  void Dispose() override;

private:
  void MainLoop();
  void ReceivePostBox(int32_t Message, TRefObject*& Object);
  // Under the lock: the index of Task among the taken ones, or -1.
  int32_t FindTaken(TImageTask* Task) const;

  std::vector<TImageTask*> Tasks;  // owned; the taken ones first
  int32_t NextIndex = 0;
  bool Finished = false;
  TAppPostBox* PostBox = nullptr;
  TFileAccessor* FileAccessor = nullptr;  // one reference
};
