#include "toolkit/controls/StdControl.h"

TControlSizeModes CSM_DEFAULT{cs_MinDefault, cs_MaxDefault};
TControlSizeModes CSM_AUTO{cs_MinDefault, cs_Auto};
TControlSizeModes CSM_USER{};
bool DEFR2L = false;
bool DEFSPEEDBUTTONFLATMODE = true;
bool DEFAULTBYFOCUS = true;
TTextFilterFunc DEFBUTTONTEXTFILTER = &RemoveAmpTextFilter;

String RemoveAmpTextFilter(const String& Text) {
  String S = Text;
  // An ampersand is dropped and the character that moves into its place is
  // stepped over, so "&&" leaves one.
  for (size_t I = 0; I < S.size(); ++I)
    if (S[I] == u'&') S.erase(I, 1);
  return S;
}
