#pragma once
// The resource container ".qzres": named icon groups and their images in one
// file.
//
// Layout (little-endian): the magic "QZRES0"; resource blocks, each a 32-bit
// signed length N and N bytes; the directory, an INI text (UTF-8 with
// byte-order mark) with one section per resource type ("icogrp", "icon", or a
// custom type's name) mapping each resource name to the decimal file offset
// of its block; and last the directory's byte length as 32-bit signed.
// Names starting with a digit or "_" are stored with one more "_" in front.
//
// Only the directory is read at opening; each resource costs one seek and
// one read. Offsets and lengths from the file are untrusted: anything out of
// range reads as a missing resource. Icon images decode through
// ResImageHooks (ResImageHooks.h).

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TIniFile;
class TImage;

enum TResBaseType : uint8_t { rbt_IconGroup, rbt_Icon, rbt_Custom };

struct TResType {
  TResBaseType BaseType = rbt_Custom;
  String Name;  // only for rbt_Custom
};
extern const TResType RESTYPE_ICONGROUP;
extern const TResType RESTYPE_ICON;

// The names of one resource type.
class TResList : public TRefObject {
public:
  explicit TResList(const TResType& AResType) : ResType(AResType) {}
  void Add(const String& Name);
  int32_t GetCount() const { return Count; }
  // Empty outside the list.
  String Get(int32_t Index) const;

  TResType ResType;
  std::vector<String> Names;
  int32_t Count = 0;
};

class TResSource : public TRefObject {
public:
  // The Index-th name of the type, empty when there is none.
  virtual String GetResID(const TResType& ResType, int32_t Index);
  // A new list; the caller frees it.
  virtual TResList* GetResList(const TResType& ResType, int32_t MaxCount) = 0;
  // Empty when missing.
  virtual TByteArray GetResData(const TResType& ResType, const String& Name) = 0;
  // A new memory stream at position 0, or nil when the resource is empty or missing.
  virtual TStream* GetResStream(const TResType& ResType, const String& Name);
};

class TQzResSource : public TResSource {
public:
  // Closes what was open and reads the container; false (and closed) when it
  // is not a valid one. Without OwnsStream the source adds its own
  // reference; either way it releases one at Close. Stream errors pass on
  // after the source is closed.
  bool Open(TStream* Stream, bool OwnsStream);
  void Close();
  bool IsOpen() const { return FStream != nullptr; }

  TResList* GetResList(const TResType& ResType, int32_t MaxCount) override;
  TByteArray GetResData(const TResType& ResType, const String& Name) override;

protected:
  void Dispose() override;

private:
  bool ReadContainer();
  TStream* FStream = nullptr;
  TIniFile* FDirectory = nullptr;
};

class TIconDirEntry : public TRefObject {
public:
  // One 14-byte group entry; stream errors pass on.
  void Load(TStream* Stream);
  // Width and height with 0 read as 256.
  void GetSize(int32_t& AWidth, int32_t& AHeight) const;

  uint8_t Width = 0, Height = 0, ColorCount = 0, Reserved = 0;
  uint16_t Planes = 1, BitCount = 0;
  uint32_t BytesInRes = 0;
  uint16_t ID = 0;
};

class TResIconGroup : public TRefObject {
public:
  TResIconGroup(TResSource* ASource, bool AOwnsSource) : Source(ASource), OwnsSource(AOwnsSource) {}

  [[nodiscard]] bool OpenGroup(const String& Name);
  void CloseGroup();
  int32_t GetCount() const { return int32_t(Entries.size()); }
  // New image references, or nil.
  TImage* GetImage(int32_t Index);
  // The smallest image covering the size (deeper colour breaking ties), else
  // the largest smaller one.
  TImage* GetNearestImage(int32_t Width, int32_t Height);

  TResSource* Source;
  bool OwnsSource;
  std::vector<TIconDirEntry*> Entries;

protected:
  void Dispose() override;
};

// Opens other resource files; nothing sets it by default.
using TOpenResFunc = TResSource* (*)(const String& FileName);
extern TOpenResFunc OpenResFunc;

// A new source for a ".qzres" file (case ignored), else OpenResFunc's result; nil on failure.
TResSource* OpenRes(const String& FileName);
// Splits "file,index" at the last ","; Index is 0 when missing or not a number.
// Path variables in the file part are expanded.
String SplitIconID(const String& ID, int32_t& Index);
// Index >= 0 picks the Index-th group, a negative one the group named -Index.
TImage* OpenIcon(const String& ID, int32_t Width, int32_t Height);

// Writes a container. Finish completes the file and reports write errors;
// a writer released unfinished finishes then, and a failure there is lost
// (a release never raises).
class TQzResWriter : public TRefObject {
public:
  TQzResWriter(TStream* AStream, bool OwnsStream);
  // Copies the resource from Source under NewName (or Name); for an icon
  // group, also its icons. False when Source is nil or the resource empty.
  bool Add(TResSource* Source, const TResType& ResType, const String& Name, const String& NewName);
  // Appends the directory and its length; the file is then complete. Raises
  // EStreamWriteError on a short write. Later calls do nothing.
  void Finish();

protected:
  void Dispose() override;

private:
  TStream* FStream;
  TIniFile* FDirectory;
};
