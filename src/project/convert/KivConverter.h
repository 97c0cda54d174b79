#pragma once
// The frame every rendered project is read through. The opener hands it the
// raw project stream, a target version and a callback for the converters'
// questions; the frame asks the registered factory (AllocConverter) which
// converter reads the stream and lets converters rewrite the project until
// the target is reached or no converter makes progress. Knowledge of the
// format versions lives in the factory alone (KivProjectConverter1.h).

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Stream.h"
#include "ini/Forward.h"

// The questions a converter may ask its opener.
enum TConverterParamType : uint8_t { path_buttons, is_effect };

using TExtraParamsCallBack = std::function<String(TConverterParamType ParamType)>;
using TGetFileStreamEvent = TStream* (*)(const String& FileName);

// One conversion of one project stream; the stream is borrowed and must
// outlive the converter.
class TKivConverter : public TRefObject {
public:
  TKivConverter(TStream* AStream, const String& AFileName, int32_t Version);

  TStream* Stream = nullptr;
  String FileName;
  int32_t FromVersion = 0;
  int32_t ToVersion = 0;
  TGetFileStreamEvent OnGetFileStream = nullptr;
  TExtraParamsCallBack OnExtraParams;
  // Set when the converter reads a stream of the conversion loop's own.
  TRef<TStream> StreamHolder;

  // Writes the project, converted to ToVersion, into Dest.
  virtual bool ConvertTo(TStream* Dest) = 0;
};

// A stream written by a newer program: loaded unchanged, never converted.
class TNewerVersionConverter : public TKivConverter {
public:
  TNewerVersionConverter(TStream* AStream, const String& AFileName, int32_t Version);
  bool ConvertTo(TStream* Dest) override;
};

class TConvertServices {
public:
  // The file opened for reading (deny write); nil when it cannot be opened.
  static TStream* GetFileStream(const String& FileName);
};

// The replaceable factory: a new converter for the stream, or nil. A module
// that installs its own keeps the previous value and passes on the streams it
// does not recognise. Nil until a converter module is installed.
using TAllocConverterFunc = TKivConverter* (*)(TStream* Source, const String& FileName,
                                               const TExtraParamsCallBack& Callback);
extern TAllocConverterFunc AllocConverter;

// Runs the conversion loop; a new reference (the caller frees it) or nil when
// no converter reads the stream or the target lies below what it writes.
TKivConverter* ConvertToVer(TStream* Source, int32_t TargetVersion, const String& FileName,
                            const TExtraParamsCallBack& Callback);
// The converter's project as a tree in its ToVersion, owned by the caller;
// nil when the text does not load.
TIniFile* GetIniFile(TKivConverter* Converter);
