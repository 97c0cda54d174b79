#pragma once
// Field readers shared by the identifiers of generated pictures ("Text: ",
// "Shadow: ", "PresetedMask:"): colon-separated fields after a fixed prefix,
// numbers in ASCII with a point whatever the locale.

#include <cstdint>
#include <vector>

#include "base/Types.h"

// The fields of an identifier from Start: each up to the next ":", the
// field numbered LastField - 1 running to the end of the text as given
// (LastField 0: every field ends at a ":").
std::vector<String> SplitIdentFields(const String& ID, size_t Start, size_t LastField);
// True when the whole text is one number (a decimal with an optional point
// and exponent, or a signed 32-bit integer, or an unsigned 32-bit one).
bool ReadIdentReal(const String& S, double& V);
bool ReadIdentInt(const String& S, int32_t& V);
bool ReadIdentUInt(const String& S, uint32_t& V);
// ReadIdentReal that also refuses infinities and NaN.
bool ReadIdentFinite(const String& S, double& V);
// A number a float holds (finite), or 0; a signed 32-bit integer, or Default.
float IdentFloat(const String& S);
int32_t IdentInt(const String& S, int32_t Default);
