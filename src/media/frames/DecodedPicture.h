#pragma once
// A decoded picture kept by the frame source that made it, by reference (no
// pixel copied), so that a consumer can scale it itself or copy it into an
// image later, on its own thread. The source's concrete kind knows the
// picture's layout.

#include "base/RefObject.h"

class TYUVImage;

class TDecodedPicture : public TRefObject {
public:
  // Whether a picture is held.
  virtual bool Holds() const = 0;
  // The held picture into Image as the source's GetFrameYUV would put it;
  // false when none is held or it does not fit.
  virtual bool CopyTo(TYUVImage* Image) = 0;
  // Lets go of the held picture (its buffers go back to the decoder).
  virtual void Release() = 0;
};
