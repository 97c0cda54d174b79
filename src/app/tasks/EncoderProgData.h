#pragma once
// The program data as the engine code of the task list and the encoder sees
// it: the application-support folder, the data folder and the resources
// folder of the program data, and the path variables and resource roots of
// a project about to be rendered, over those folders.

#include "app/core/ProgDummy.h"

class TEncoderProgData : public TProgDummy {
public:
  String BaseDir() override;
  String RootAppData_CurVer() override;
  String KivRootResources() override;
  // The engine's own folders under the application-support folder and the
  // resources folder (the user's store of styles and transitions, with its
  // effect store, among them), then Ini's own resource folder ([Main]
  // "OverlapResourcePath"); nil Ini: the program's folders alone.
  void InitPathModifiersForVideo(TIniFile* Ini) override;
};

// The allocator installed into AllocProgData.
TProgDummy* AllocEncoderProgData();
