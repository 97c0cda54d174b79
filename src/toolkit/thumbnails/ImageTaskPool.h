#pragma once
// The queue of thumbnail tasks on the main thread and the pool that owns a
// loader. A list asks the pool for the thumbnail of a file at a fit size;
// the pool hands one task at a time to its loader's slot (refilled when a
// task is added while the slot is empty, when the pool is unpaused and after
// each delivery) and passes finished tasks to the receiver. Icon tasks whose
// icon was delivered before are answered from the pool's icon cache without
// the worker. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/PostBox.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/thumbnails/ThreadImageLoader.h"

class THashList;
class TImage;
class TList;

class TImageTaskPool : public TRefObject {
public:
  TImageTaskPool();

  // Queues the task of Key, or updates the waiting one (fit size, file name,
  // preview flag); Up puts it first. Always true.
  virtual bool AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview, bool Up);
  // Removes the waiting task of Key; false when none waits.
  bool DelTask(const String& Key);
  // Moves the waiting task of Key to the front; false when none waits.
  bool UpTask(const String& Key);
  // Frees every waiting task.
  void Clear();
  int32_t GetCount() const;
  virtual void SetPaused(bool Value);
  bool GetPaused() const { return FPaused; }
  // The extension is in the image or the video list.
  static bool CanLoadPreview(const String& FileName);
  // The cached icon of FileName for Size (no reference added), or nil.
  virtual TImage* FindIcon(const String& FileName, const TSize& Size);
  // Hands the first waiting task to Loader's empty slot; always false.
  virtual bool GetTaskEx(TThreadImageLoader* Loader);

protected:
  void Dispose() override;
  // The waiting task of Key, or nil.
  TThreadImageData* FindTask(const String& Key);

  THashList* Tasks = nullptr;  // key to a key item whose first entry is the task
  TList* Queue = nullptr;      // the order tasks go to the worker; owns them
  bool FPaused = false;
};

class TImageTaskPoolEx : public TImageTaskPool {
public:
  // Creates the loader (message number 0) and starts work.
  explicit TImageTaskPoolEx(TReceiveProc Receive);

  TThreadImageLoader* Loader = nullptr;  // owned
  TReceiveProc ReceiveProc;

  bool AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview, bool Up) override;
  void SetPaused(bool Value) override;
  // The first cached icon of FileName whose width is Size.cx or whose height
  // is Size.cy (icons are made square at the box's smaller side).
  bool FindIconEx(const String& FileName, const TSize& Size, TImage*& Icon);
  TImage* FindIcon(const String& FileName, const TSize& Size) override;
  bool GetTaskEx(TThreadImageLoader* ALoader) override;
  // The loader's receiver: caches delivered icons, passes the task on and
  // refills the slot.
  void GetThreadData(int32_t MessageID, TRefObject*& Data);

protected:
  // Aborts the loader, waits for its worker and frees everything; results
  // not yet delivered are freed without reaching the receiver.
  void Dispose() override;

private:
  void RefillSlot();
  THashList* Icons = nullptr;  // icon task file name to TImage objects (one reference each)
};

// A new TImageTaskPoolEx delivering to Receive.
TImageTaskPool* AllocImagePool(TReceiveProc Receive);
