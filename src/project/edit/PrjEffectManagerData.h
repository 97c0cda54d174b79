#pragma once
// The transition data of a live project: the effect manager reads the
// transitions from the project's tree and slide list, and every change it
// makes is told to the project's undo.

#include <cstdint>

#include "project/edit/Forward.h"
#include "slideshow/effects/EffectManagerData.h"

class TPrjEffectmanagerData : public TEffectManagerData {
public:
  // The project is not owned; it owns the manager that owns this data.
  explicit TPrjEffectmanagerData(TKivProject* AProject) : FProject(AProject) {}

  TKivProject* FProject;

  // The project's ResourcePath as stored, '/', "Transitions", '/'.
  String GetStoreFolder() override;
  int32_t GetSlidesCount(int32_t Track) override;
  // The slide's section; nil outside the list.
  TIniList* GetSlideSource(int32_t Track, int32_t Slide, bool Create) override;
  // [Main] "TheEffect", made as "AnEffect" with "time" = 2000 when missing.
  TIniList* GetEffectsSource() override;
  TIniList* GetSourceByID(const String& Id, bool Create) override;
  [[nodiscard]] bool SaveToFile(const String& FileName) override;
  // A following slide, or [Main] "opt_repeat" reading as the integer 0 (a
  // missing or non-numeric value counts as 2).
  bool HasNextEffect(int32_t Track, int32_t Slide) override;
  void UpdateSlide(int32_t Track, int32_t Slide) override;
  void UpdateEffectList() override;
  void UpdateEffectSource(const String& SectionName) override;
  // [Main] "opt_scr_width" / "opt_scr_height" (1920 / 1080); a missing key
  // is appended empty when read.
  int32_t Width() override;
  int32_t Height() override;
};
