#pragma once
// The main-thread pool of the batched thumbnail loader. Waiting tasks are
// kept as compact text records; when the loader's queue is empty the pool
// hands it the next batch: up to ten tasks, ending after the first icon
// task. Icon tasks whose icon was delivered before are answered from the
// pool's icon cache at once, in a list of their own with message number 0.
// The receiver gets a TList of TThreadImageData, which the pool frees with
// its items after the call (keep what you need by taking a reference).
// Main thread only.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/PostBox.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TBatchImageLoader;
class THashList;
class TImage;

// A waiting task: the escaped key and the record "file,width,height,preview"
// (file escaped).
class TThreadTaskData : public TRefObject {
public:
  explicit TThreadTaskData(const String& ID);

  void SetData(const String& FileName, const TSize& FitSize, bool Preview);
  void SetData(const TByteString& Text);
  String GetID() const;
  String GetFileName() const;
  TSize GetFitSize() const;
  bool GetPreview() const;
  // "key,file,width,height,preview": the form handed to the loader.
  TByteString GetData() const;

  String TaskID;  // escaped
  TByteString TaskText;

private:
  std::vector<String> Items() const;
};

class TBatchTaskPool : public TRefObject {
public:
  // Queues the task of Key or updates the waiting one; Up puts it first.
  virtual bool AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview, bool Up);
  bool DelTask(const String& Key);
  bool UpTask(const String& Key);
  virtual void Clear();
  int32_t GetCount() const { return int32_t(Queue.size()); }
  virtual void SetPaused(bool Value) { Paused = Value; }
  bool GetPaused() const { return Paused; }
  static bool CanLoadPreview(const String& FileName);
  virtual TImage* FindIcon(const String& FileName, const TSize& Size);
  // Hands the next batch to Loader when its queue is empty; always false.
  virtual bool GetTaskEx(TBatchImageLoader* Loader);

protected:
  void Dispose() override;

  std::unordered_map<String, TThreadTaskData*> Tasks;  // the waiting tasks by key
  std::deque<TThreadTaskData*> Queue;                  // their order; owns them
  bool Paused = false;
};

class TBatchTaskPoolEx : public TBatchTaskPool {
public:
  // Creates the loader (message number 1) and starts work.
  explicit TBatchTaskPoolEx(TReceiveProc Receive);

  TBatchImageLoader* Loader = nullptr;  // owned
  TReceiveProc ReceiveProc;

  bool AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview, bool Up) override;
  void SetPaused(bool Value) override;
  void Clear() override;
  bool FindIconEx(const String& FileName, const TSize& Size, TImage*& Icon);
  TImage* FindIcon(const String& FileName, const TSize& Size) override;
  bool GetTaskEx(TBatchImageLoader* ALoader) override;
  // The loader's post: fetches every finished task, caches icons, passes
  // the list on and hands over the next batch.
  void GetThreadData(int32_t MessageID, TRefObject*& Data);

protected:
  // Aborts the loader, waits for its worker and frees everything.
  void Dispose() override;

private:
  void Refill();
  THashList* Icons = nullptr;  // icon file name to TImage objects (one reference each)
};

// A new TBatchTaskPoolEx delivering to Receive.
TBatchTaskPool* AllocBatchImagePool(TReceiveProc Receive);
