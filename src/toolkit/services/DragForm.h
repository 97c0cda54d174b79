#pragma once
// A borderless floating window that shows one picture centred on a screen
// point: the preview of dragged items, which the drag manager creates,
// shows and moves with the mouse.
//
// The window is a form services object of style ffs_DragObject (a popup
// window outside the task bar, kept out of the GPU drawer) whose content is
// the picture itself, handed over as the window's layered image; the
// platform shows it translucent. The window is made on the first Show (or
// SetParams with Visible), hidden and kept by Hide, and freed with the drag
// form. A picture given before the window exists is held until then; once
// handed over the window owns it. Main thread only.
#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TFormServices;
class TImage;

class TDragForm : public TRefObject {
public:
  // Takes over AImage (nil allowed); no window yet.
  explicit TDragForm(TImage* AImage);

  TFormServices* Form = nullptr;  // owned (through its window, which frees it)
  TImage* Image = nullptr;        // held until handed to the window
  TPoint Pos;                     // the window's centre, screen pixels
  TSize Size;                     // the last picture's size; (0, 0) without one

  bool GetVisible();
  // Replaces the held picture (taking over AImage) and hands it over.
  void SetImage(TImage* AImage);
  // Without a picture: Size (0, 0) and hidden. Otherwise Size follows the
  // picture, which goes to the window when there is one.
  void UpdateImage();
  // The window's bounds become Size centred on Pos, unless they are
  // already that or both are empty.
  void UpdatePosition();
  // The window, made on first call (with HWACCELERATED off for the call)
  // and given a held picture.
  TFormServices* NeedForm();
  // Moves the centre to APos; with AVisible the window is made, placed and
  // shown as a popup without owner once it has a picture of positive size;
  // without, hidden.
  void SetParams(const TPoint& APos, bool AVisible);
  // Moves without changing visibility.
  void SetPosition(int32_t X, int32_t Y);
  void Hide();
  void Show();

protected:
  void Dispose() override;
};

// Frees the drag form and clears the variable; false when it was nil.
bool FreeDragForm(TDragForm*& AForm);
// A new 32 x 32 picture of a red cross (the caller's).
TImage* GetRemoveImage();
// The window rectangle of a picture of ASize centred on APos (halves
// truncated toward zero).
TRect DragFormRect(const TPoint& APos, const TSize& ASize);
