#pragma once
// The program data as the engine code of the task list and the encoder sees
// it: the application-support folder, the data folder and the resources
// folder of the program data.

#include "app/core/ProgDummy.h"

class TEncoderProgData : public TProgDummy {
public:
  String BaseDir() override;
  String RootAppData_CurVer() override;
  String KivRootResources() override;
};

// The allocator installed into AllocProgData.
TProgDummy* AllocEncoderProgData();
