// The EXIF date-time text the file list sorts by: any bytes either give no
// date or a date whose fields came from the text's digits (never above
// 65535) or the defaults.
#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "toolkit/lists/FileItemData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string In(fuzz::Bytes(Data, Size));
  TDateTime R;
  R.Year = 7;
  if (ParseExifDateTime(Data2ByteString(In), R)) {
    FUZZ_CHECK(R.DayOfWeek == 0 && R.Milliseconds == 0);
  } else {
    FUZZ_CHECK(R.Year == 7);
  }
  return 0;
}
