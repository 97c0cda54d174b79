#include "toolkit/controls/StdControl.h"

TControlSizeModes CSM_DEFAULT{cs_MinDefault, cs_MaxDefault};
TControlSizeModes CSM_AUTO{cs_MinDefault, cs_Auto};
TControlSizeModes CSM_USER{};
bool DEFR2L = false;
bool DEFSPEEDBUTTONFLATMODE = true;
bool DEFAULTBYFOCUS = true;
TTextFilterFunc DEFBUTTONTEXTFILTER = &RemoveAmpTextFilter;

