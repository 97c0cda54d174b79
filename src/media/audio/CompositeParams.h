#pragma once
// The mix description: which audio files play where on a time line, from
// which offset, for how long, reversed or not, and under which volume
// envelopes; held as objects and converted to and from one text.
//
// The text is the marker CompositeMarker immediately followed by an INI
// document in its value-string form. It doubles as a file name: wherever
// audio is opened by name, a name that begins with the marker is played by a
// mixer built from it. Several texts may be concatenated; the reader joins
// them one after the other on the time line.
//
// Times are whole milliseconds; volumes per mille (1000 = unchanged).

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "ini/Forward.h"
#include "media/audio/Forward.h"

struct TMediaInfo;

inline constexpr char16_t CompositeMarker[] = u"9213AB40-17BB-458F-9C4C-1806F44BEB65";
inline constexpr int32_t CompositeMarkerLen = 36;

// True when Name begins with the marker.
bool IsCompositeName(const String& Name);

// One envelope point.
class TVolumeItem : public TRefObject {
public:
  TVolumeItem(int32_t ATime, int32_t AVolume) : Time(ATime), Volume(AVolume) {}
  void Assign(const TVolumeItem* Source);
  int32_t Time;    // ms from the start of the item
  int32_t Volume;  // per mille
};

// One evaluated envelope segment (see TVolumeParams::Format).
class TVolumeItem2 : public TRefObject {
public:
  int64_t BytePos = 0;
  double Delta = 0;  // gain change per byte over the segment ending here
  bool Last = false;
  double Volume = 0;  // the point's gain as a fraction
  bool Flat = true;
};

// One volume envelope.
class TVolumeParams : public TRefObject {
public:
  void Clear();   // frees the points
  void Clear2();  // frees the segments
  void AddPoint(int32_t Time, int32_t Volume);
  int32_t GetCount() const { return int32_t(FPoints.size()); }
  const TVolumeItem* GetPoint(int32_t I) const { return FPoints[size_t(I)].Get(); }
  // The first point's volume; 1000 without points.
  int32_t GetFirstVolume() const;
  // X = time, Y = volume / Scale for a Scale of 2 or more, else the volume.
  std::vector<TFloatPoint> GetVolumePointList(int32_t Scale) const;
  // Points j from sections "Vol_<Name>_<j>" (keys "0" time, "1" volume) until
  // a volume below 0 or a missing one.
  bool LoadFromIni(TIniFile* Ini, const String& Name);
  void SaveToIni(TIniFile* Ini, const String& Name) const;

  // Byte-accurate evaluation at 44100 Hz 16-bit stereo.
  void Format(int32_t Duration);
  double GetDelta(int64_t Position, bool& Last, bool& Flat);
  void SetAVolume(double Volume);
  void SetVolume(int64_t Position);
  int32_t GetSegmentCount() const { return int32_t(FSegments.size()); }
  const TVolumeItem2* GetSegment(int32_t I) const { return FSegments[size_t(I)].Get(); }

  double CurrentVolume = 1.0;
  bool Temporary = false;
  bool Unity = true;

private:
  int32_t FindSegment(int64_t Position);
  std::vector<TRef<TVolumeItem>> FPoints;
  std::vector<TRef<TVolumeItem2>> FSegments;
  int32_t FCurrentSegment = 0;
};

// Envelopes that multiply.
class TVolumeParamsList : public TRefObject {
public:
  explicit TVolumeParamsList(bool AutoFade) : FAutoFade(AutoFade) {}
  void Clear();
  // A new envelope, appended; the list owns it.
  TVolumeParams* Add();
  int32_t GetCount() const { return int32_t(FItems.size()); }
  TVolumeParams* GetItem(int32_t I) const { return FItems[size_t(I)].Get(); }
  // "FadeCount" of Section (0 .. 1000000), then envelope i under Section_i.
  bool LoadFromIni(TIniFile* Ini, const String& Section);
  // Drops temporary envelopes, writes "FadeCount" and every envelope.
  void SaveToIni(TIniFile* Ini, const String& Section);
  void DeleteTempItems();

  // Evaluation over all envelopes; with auto fade, Format adds a temporary
  // envelope with 10 ms fades at both ends.
  void Format(int32_t Duration);
  double GetDelta(int64_t Position, bool& Unity);
  double GetVolume(bool& Unity) const;
  void SetVolume(int64_t Position);

private:
  std::vector<TRef<TVolumeParams>> FItems;
  bool FAutoFade;
};

// One placed file.
class TCompositeItem : public TRefObject {
public:
  TCompositeItem();
  TVolumeParams* AddVolumeParams();
  // Adds an envelope from "sample:gain16.16,..." (samples at 44100 Hz, gains
  // in 16.16 fixed point), times made relative to Offset (the begin time) and
  // clipped at the duration. A text that adds no point adds no envelope.
  void AddStringVolumeParams(const String& Text, int32_t Offset);
  // Reads section IntToStr(Index); false for an empty "FileName".
  bool LoadFromIni(TIniFile* Ini, int32_t Index);
  void SaveToIni(TIniFile* Ini, int32_t Index, int32_t TimeOffset);
  TVolumeParamsList* GetVolumeLists() const { return FVolumeLists.Get(); }

  int32_t BeginTime = 0;
  String FileName;
  int32_t TimeLine = 0;
  int32_t Duration = 0;
  bool Reverse = false;

private:
  TRef<TVolumeParamsList> FVolumeLists;
};

class TCompositeParams : public TRefObject {
public:
  // A new item; descendants may return their own kind.
  virtual TCompositeItem* AllocCompositeItem();
  // Appends a new item; the description owns it.
  TCompositeItem* Add(const String& FileName, int32_t TimeLine);
  // An envelope of the main volume (the list is made when missing).
  TVolumeParams* AddVolumeParams();
  void DeleteItem(TCompositeItem* Item);
  // Drops every item and the main volume.
  void Clear();
  int32_t GetCount() const { return int32_t(FItems.size()); }
  TCompositeItem* GetItem(int32_t I) const { return FItems[size_t(I)].Get(); }
  TVolumeParamsList* GetMainVolume() const { return FMainVolume.Get(); }

  // The text form; empty when the document cannot be written.
  String GetParamStr();
  // Replaces the contents from a text; true when the duration is above 0 and
  // there is at least one item.
  bool SetParamStr(const String& Text);
  void GetMediaInfo(TMediaInfo& Info) const;
  // The items to standard output.
  void Log() const;

  int32_t Duration = 0;

protected:
  void Dispose() override;

private:
  std::vector<TRef<TCompositeItem>> FItems;
  TRef<TVolumeParamsList> FMainVolume;
};

// The concatenated descriptions of Text joined into one tree: items numbered
// on, time lines shifted by the durations before them, "Duration" the sum.
// A text that does not start with the marker gives an empty tree. Returns a
// new reference.
TIniFile* JoinCompositeParams(const String& Text);
