#pragma once
// File access of a show. A file source opens streams by name (the real file
// system here; packed shows bring their own sources); a file accessor over a
// source opens streams with fallbacks and loads images through a process-wide
// cache shared by all slides, so two slides asking for one picture through one
// source share one bitmap store and the second waits for the first load.
// Pictures that are missing or unreadable become placeholders.
//
// Names may hold path variables (FilePathModifier) and a "|" part that indexes
// into a packed file. Nothing here writes or deletes: variables and folders
// only redirect reads.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/FileStream.h"
#include "graphics/images/BitmapStore.h"

class TSafeCriticalSection;
class TStream;
class TFileSource;
class TImageHandle;

// A read that fails gives 0 bytes instead of raising.
class TFileStreamEx : public TFileStream {
public:
  using TFileStream::TFileStream;
  using TStream::Read;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
};

// Sender, file name: an image (new reference) or nil.
using TLoadCallback = std::function<TImage*(TRefObject* Sender, const String& FN)>;

// One registered load callback; releasing the handle unregisters it.
class TCallbackHandle : public TRefObject {
public:
  TFileSource* Owner = nullptr;  // nil once the source is gone
  TLoadCallback Callback;

protected:
  void Dispose() override;
};

class TFileSource : public TRefObject {
public:
  TFileSource();

  // The file as a stream (new reference) or nil. Opening is serialised; the
  // stream reports read progress to the process-wide load callback.
  TStream* GetStream(const String& Name);
  // Returns a new handle; the callback is asked until the handle is released.
  TCallbackHandle* RegisterLoadCallback(const TLoadCallback& Callback);
  // The image of the first callback that gives one (new reference), or nil.
  TImage* LoadCallbacks(const String& Name);

  int32_t GetSourceID() const { return SourceID; }
  TLoadFilter LoadFilter;  // handed to image loading
  // Names that only the load callbacks make (generated pictures): when no
  // callback answers one, the accessor answers nil and caches nothing, so
  // that a picture that could not be made now (a cancelled generation) is
  // asked for again. Unset: every name may be a file.
  std::function<bool(const String& Name)> IsGeneratedName;

protected:
  // The opened file (new reference) or nil; called under the source's lock.
  virtual TStream* GetStreamInt(const String& Name) = 0;
  void Dispose() override;

private:
  friend class TCallbackHandle;
  TSafeCriticalSection* Lock;
  int32_t SourceID;
  std::vector<TCallbackHandle*> Callbacks;  // not counted: a handle removes itself
};

// Files of the file system: a name with "|" opens the part before it;
// variables are expanded; a missing file or any failure gives nil.
class TRealFileSource : public TFileSource {
protected:
  TStream* GetStreamInt(const String& Name) override;
};

class TFileAccessor : public TRefObject {
public:
  using TGetStreamCallBack = std::function<TStream*(const String& Ident)>;
  using TModifyStreamCallBack = std::function<void(const String& ID, TStream*& Stream)>;

  // Takes one reference on ASource.
  explicit TFileAccessor(TFileSource* ASource);

  // A new accessor over the same source and base folder, without callbacks.
  virtual TFileAccessor* Duplicate();
  // The source's stream, which OnModifyStream may replace; when the source
  // has none, OnGetStream's (new reference or nil).
  TStream* GetStream(const String& Name);
  // True when Name exists as given, expanded (Name := expansion) or by its
  // bare file name in BaseFolder (Name := that path).
  bool FindDirectFile(String& Name);
  // A plain read-only stream of the file FindDirectFile finds, or nil.
  TStream* GetStreamDirect(const String& Name);
  // The picture through the image cache (new reference): a placeholder when
  // the file is missing or cannot be read. A failed load is not retried while
  // the picture stays in the cache. Nil only for a generated name that no
  // load callback answered (TFileSource::IsGeneratedName).
  TImage* GetImage(const String& Name);
  // Forwards to the process-wide load callback; true.
  bool DoStoreProgress(float Progress);

  TFileSource* GetSource() const { return Source; }

  int32_t MipLevel = 0;
  TGetStreamCallBack OnGetStream;
  TModifyStreamCallBack OnModifyStream;
  String BaseFolder;  // the show's folder, searched by file name last

protected:
  void Dispose() override;

private:
  TFileSource* Source;
};

// An image of the cache; holds its cache handle. (The scene's picture object
// is TKivImage; this is the accessor's own image class.)
class TAccessorImage : public TImage {
public:
  // Takes a reference on AHandle and uses its store.
  explicit TAccessorImage(TImageHandle* AHandle);
  TImage* Duplicate() override;
  TImageHandle* GetHandle() const { return Handle; }

protected:
  void Dispose() override;

private:
  TImageHandle* Handle;
};

// The process-wide accessor of real files; nil until InitRealFileAccessor.
extern TFileAccessor* RealFileAccessor;
void InitRealFileAccessor();
// A new accessor over a new real file source, with the base folder of
// RealFileAccessor when that exists.
TFileAccessor* AllocRealFileAccessor();

// Placeholder of a missing (LoadError false) or unreadable picture or video.
// Its two lines of text ("Image not found" and the file's name, ...) go to
// the log, and it shows them in (230, 230, 230) over the placeholder
// background (100, 100, 100) when PLACEHOLDERTEXT draws them (else it is the
// plain background). A long name is shown cut in its middle, and the
// picture is bounded whatever the name; past PlaceholderNamePixelBudget of
// named placeholders alive, the picture is the kind's shared one, showing
// the first line only. New reference.
TImage* CreateErrorBitmap(const String& FileName, bool LoadError, bool IsVideo);
// Draws Lines in TextColor over Back as one new picture of at most
// PlaceholderMaxWidth x PlaceholderMaxHeight pixels (nil when it cannot);
// the text producer of the generated imagery above this library fills it at
// start-up (InstallGeneratedImagery). While nil, every placeholder is plain.
struct TFColorA;
using TPlaceholderTextFunc = TImage* (*)(const std::vector<String>& Lines, const TFColorA& TextColor,
                                         const TFColorA& Back);
extern TPlaceholderTextFunc PLACEHOLDERTEXT;
inline constexpr int32_t PlaceholderMaxWidth = 2048;
inline constexpr int32_t PlaceholderMaxHeight = 512;
// The pixels that placeholders drawn with their file's name may hold
// together while they live (four of the largest, many more of ordinary
// names); past them a placeholder is its kind's shared picture, showing its
// first line only ("Image not found", ...), one for all files.
inline constexpr int64_t PlaceholderNamePixelBudget = int64_t(4) << 20;
// The pixels named placeholders hold now (tests).
int64_t PlaceholderNamePixelsInUse();
// The same placeholder for a file that exists but cannot be read; the log
// line names the file and Reason, once per file name and process.
TImage* MakeErrorBitmap(const String& FileName, bool LoadError, bool IsVideo, const String& Reason);
// The two lines CreateErrorBitmap shows, each with one blank before and after
// (the name without its folder, at most about 100 characters).
std::vector<String> ErrorBitmapLines(const String& FileName, bool LoadError, bool IsVideo);

// Number of live cache handles (tests and diagnostics).
int32_t ImageCacheHandleCount();
