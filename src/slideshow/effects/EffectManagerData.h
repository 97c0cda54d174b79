#pragma once
// Where an effect manager finds the effects root, the slides and the source
// sections of one INI document.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TEffectManagerData : public TRefObject {
public:
  String FStoreFolder;  // folder of the store's resources

  virtual String GetStoreFolder() { return FStoreFolder; }
  virtual void SetStoreFolder(const String& Folder) { FStoreFolder = Folder; }
  virtual int32_t GetTracksCount() { return 1; }
  virtual int32_t GetSlidesCount(int32_t Track) = 0;
  // "Slide" + number (without regard to case): track 0, slide number - 1.
  virtual bool IndexOfSlide(const String& Name, int32_t& Track, int32_t& Slide);
  virtual TIniList* GetSlideSource(int32_t Track, int32_t Slide, bool Create) = 0;
  // The effects root.
  virtual TIniList* GetEffectsSource() = 0;
  // A section of the document by name.
  virtual TIniList* GetSourceByID(const String& Id, bool Create) = 0;
  [[nodiscard]] virtual bool SaveToFile(const String& FileName) = 0;
  // Whether the slide is followed by a transition (the last one only when
  // the show repeats).
  virtual bool HasNextEffect(int32_t Track, int32_t Slide) = 0;
  virtual void UpdateSlide(int32_t /*Track*/, int32_t /*Slide*/) {}
  // Run after every change of a store entry.
  virtual void UpdateEffectList() {}
  // Run after a custom effect's source section was looked up.
  virtual void UpdateEffectSource(const String& /*SectionName*/) {}
  // Target screen size.
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
};

// Over a project-format INI file, which is not owned (the caller frees it
// after the manager). Readings of [Times] and [Main] append those sections
// when missing.
class TIniEffectManagerData : public TEffectManagerData {
public:
  explicit TIniEffectManagerData(TIniFile* AIni) : FIni(AIni) {}

  TIniFile* FIni;

  int32_t GetSlidesCount(int32_t Track) override;
  TIniList* GetSlideSource(int32_t Track, int32_t Slide, bool Create) override;
  // The object "TheEffect" of [Main]; made with "time" = 2000 when missing.
  TIniList* GetEffectsSource() override;
  TIniList* GetSourceByID(const String& Id, bool Create) override;
  [[nodiscard]] bool SaveToFile(const String& FileName) override;
  bool HasNextEffect(int32_t Track, int32_t Slide) override;
  int32_t Width() override;
  int32_t Height() override;
};

// The same with a given target size.
class TEffManagerData_Size : public TIniEffectManagerData {
public:
  TEffManagerData_Size(TIniFile* AIni, const TSize& Size) : TIniEffectManagerData(AIni), FWidth(Size.cx), FHeight(Size.cy) {}

  int32_t FWidth;
  int32_t FHeight;

  int32_t Width() override { return FWidth; }
  int32_t Height() override { return FHeight; }
};
