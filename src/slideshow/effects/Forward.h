#pragma once
// Forward declarations of the effects library.

class TEffectProp;
class TEffectManagerData;
class TIniEffectManagerData;
class TEffManagerData_Size;
class TKIVEffectManager;
class THashListIgnoreCase;
