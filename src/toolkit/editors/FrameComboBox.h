#pragma once
// Drop-down behaviour attached to controls that already exist. The toolkit
// has no combo-box class: an edit box, a push button or a speed button gets
// an attachment kept in its tags (freed with it) that listens to its events
// and opens a pop-up window under it.
//
// TPopupHelper is the base of every such attachment: one TComboData record
// per attached control, the routing of their click, key, wheel and
// destruction events (and of the open control's text object) to virtual
// operations, and the pop-up window it owns. TComboHelper gives controls a
// drop-down list of strings: a click (or Alt+Down) opens it under the
// control, choosing an entry writes its text, Escape or a click elsewhere
// puts back the text the control had at opening; without opening, Up, Down,
// Page Up, Page Down, Home, End and the wheel step the text through the
// entries. TIconAnchorHelper keeps a small control at the right end of
// another. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"
#include "platform/forms/InputTypes.h"

class TComboHelper;
class TFrameButton;
class TFrameCaption;
class TFrameControl;
class TFrameEdit;
class TFrameList;
class TFrameSpeedButton;
class TFormServices;
class TImage;
class TKeyboardData;
class TPopupForm;
class TPopupMenu;
class TStringList;

// Reads the text of a record's text object.
using TReadDataProvider = String (*)(TRefObject* Provider);
// Writes Value into the text object of AControl; Finished: the value is final.
using TWriteDataProvider = void (*)(TFrameControl* AControl, TRefObject* Provider, const String& Value, bool Finished);
// Decides whether a click on the control opens the pop-up.
using TComboClickCheck = bool (*)(TRefObject* Sender);
// Shows (true) or removes (false) the control's open look.
using TOnComboPopup = void (*)(TFrameControl* ACtrl, bool Value);

// One attached control.
class TComboData {
public:
  TFrameControl* Control = nullptr;
  TRefObject* Provider = nullptr;  // the object holding the control's text
  TReadDataProvider ReadData = nullptr;
  TWriteDataProvider WriteData = nullptr;
  TComboClickCheck ClickCheck = nullptr;
  bool FocusProvider = false;  // the text object gets the focus at opening
  TOnComboPopup SetPopup = nullptr;
  String InitialText;  // the text read when the pop-up opened

  // True without a ClickCheck.
  bool DoClickCheck() const;
};

// The shift state and key that open a drop-down and close an open list.
extern TShiftState SHIFTDROPDOWN;
extern uint16_t KEYDROPDOWN;

class TPopupHelper : public TEventHandler {
public:
  explicit TPopupHelper(TFrameControl* AOwner);

  TFrameControl* ActiveControl = nullptr;  // whose pop-up is open; nil when none
  std::vector<TComboData*> Controls;       // owned
  TPopupForm* PopupForm = nullptr;         // made by the subclass; its window is freed with the helper
  TFrameControl* Owner = nullptr;          // the control whose window hosts the pop-up
  // A pop-up closes when the mouse is pressed in its owner window, so the
  // click on its control that ends that press must not open it again: the
  // number of the press that closed it last (PopupClosingPress), 0 after a
  // close by anything else. Any later click opens it, however soon.
  uint32_t ClosePress = 0;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

  // The open control's text object changed.
  virtual void OnChangeProvider(TComboData* Data);
  // A key of the open control's text object while the pop-up is open.
  virtual void ControlKeyboard(TKeyboardData* Key);
  // Steps the control's value by Delta.
  virtual void DoNavigateCombo(TFrameControl* Control, int32_t Delta);
  // A key the attached control left unhandled: the drop-down key opens.
  virtual void ControlKeyboardAfter(TFrameControl* Control, TKeyboardData* Key);
  virtual void ControlKeyboardPress(TFrameControl* Control, TKeyboardData* Key);
  // Opens the pop-up for a record.
  virtual void Popup(TComboData* Data) = 0;
  // Records a close for the click guard (ClosePress).
  void NoteClose();
  // A new record, linked; nil when Control already has one.
  virtual TComboData* AddControl(TFrameControl* Control, TRefObject* Provider, TReadDataProvider ReadData,
                                 TWriteDataProvider WriteData, TOnComboPopup SetPopup, bool FocusProvider);

  void RemoveControl(TFrameControl* Control);
  // Searches from the last record down.
  bool FindComboData(TFrameControl* Control, int32_t& Index) const;
  TComboData* GetComboData(int32_t Index) const;

protected:
  void Dispose() override;
  // The record whose control or text object is Obj; nil when none.
  TComboData* FindDataOf(TRefObject* Obj) const;
  // Closes the pop-up window when one was made.
  void ClosePopupForm();
};

// (Sender, Provider, Value, Finished)
using TComboChangeEvent = TObjectMethod<TComboHelper*, TRefObject*, const String&, bool>;
// (List, Index, Text, out Control): the list control for an entry.
using TComboAllocItemEvent = TObjectMethod<TFrameList*, int32_t, const String&, TFrameControl**>;
// (Control)
using TComboPopupEvent = TObjectMethod<TFrameControl*>;

class TComboHelper : public TPopupHelper {
public:
  explicit TComboHelper(TFrameControl* AOwner);

  TStringList* Items = nullptr;  // owned, case-insensitive; "-" is a divider
  bool OwnsObjects = false;
  // The toolkit clock at the last close that wrote a value; 0 before any.
  uint32_t LastCloseTime = 0;
  TComboAllocItemEvent OnAllocListItem;
  // Takes every value the helper writes, in place of the records' writers.
  TComboChangeEvent OnChange;
  // Called before a list opens and is built, so Items may still change.
  TComboPopupEvent OnPopup;
  // The list is rebuilt from Items at every opening; when false it is built
  // once and kept, so callers may decorate its items.
  bool RefillOnPopup = true;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void OnChangeProvider(TComboData* Data) override;
  void ControlKeyboard(TKeyboardData* Key) override;
  void DoNavigateCombo(TFrameControl* Control, int32_t Delta) override;
  void ControlKeyboardAfter(TFrameControl* Control, TKeyboardData* Key) override;
  void Popup(TComboData* Data) override;

  virtual TPopupMenu* GetDropDownList(bool Refill);
  virtual void DoAfterClose(bool Cancelled, const String& Value);
  // The entry at Index; empty out of range.
  virtual String GetItemValue(int32_t Index);

  // Appends the first Count strings of Values, all of them when negative.
  void AddItems(const std::vector<String>& Values, int32_t Count);
  TComboData* GetData(TFrameControl* Control) const;
  // The list control; the first call builds it from Items.
  TFrameList* GetList();
  // The helper's menu, made on first use.
  TPopupMenu* DropDownList();
  void DoCloseDropDownList(TRefObject* Sender);

protected:
  void Dispose() override;

private:
  TPopupMenu* Menu = nullptr;
  TFormServices* MenuServices = nullptr;  // the menu's window, freed with the helper
  void WriteValue(TComboData* D, const String& V, bool Finished);
  void FocusListItem(int32_t Index);
};

// Keeps Icon (a control inside Control) at Control's right end, vertically
// centred, on every resize of Control.
class TIconAnchorHelper : public TEventHandler {
public:
  TIconAnchorHelper(TFrameControl* AControl, TFrameControl* AIcon);
  TFrameControl* Control = nullptr;
  TFrameControl* Icon = nullptr;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

// The attachment already in the control's tags, or a new one (Owner nil: the
// control's topmost ancestor).
TComboHelper* GetComboEditEx(TFrameControl* Owner, TFrameEdit* Edit, bool WithButton);
TComboHelper* GetComboButtonEx(TFrameControl* Owner, TFrameButton* Button, bool WithArrow);
TComboHelper* GetComboSpeedButtonEx(TFrameControl* Owner, TFrameSpeedButton* Button, bool WithArrow);
// The same with the root control of Services as Owner.
TComboHelper* GetComboEdit(TFormServices* Services, TFrameEdit* Edit, bool WithButton);
TComboHelper* GetComboButton(TFormServices* Services, TFrameButton* Button, bool WithArrow);
TComboHelper* GetComboSpeedButton(TFormServices* Services, TFrameSpeedButton* Button, bool WithArrow);
TComboHelper* FindComboHelper(TFrameControl* Control);
// The entry equal to the control's whole text (ignoring case); -1 when none,
// when Control is not attached or its record cannot be read.
int32_t GetItemIndex(TComboHelper* Helper, TFrameControl* Control);
// The first entry at or after Start that begins with Text under case
// folding; -1 when none.
int32_t FindSimilarItem(TStringList* List, const String& Text, int32_t Start);
// The drop-down arrow for the control's scale (owned by the caller); nil for
// a nil control.
TImage* GetDropDownImage(TFrameControl* Control);
// Puts the arrow at the right end of the caption (once: a caption that shows
// it already keeps its one arrow).
void PlaceDropDown(TFrameCaption* Caption);

String ReadEditText(TRefObject* Provider);
void WriteEditText(TFrameControl* AControl, TRefObject* Provider, const String& Value, bool Finished);
String ReadCaptionText(TRefObject* Provider);
void WriteCaptionText(TFrameControl* AControl, TRefObject* Provider, const String& Value, bool Finished);
// WriteCaptionText, then the control's change event (1) when a finished
// value changed the caption.
void WriteCaptionTextNotify(TFrameControl* AControl, TRefObject* Provider, const String& Value, bool Finished);
// The tool bars' drop-down button (ATTACHTOOLBARCOMBO): a combo on Button
// (no arrow; the caller fills the entries) whose chosen entries become the
// caption and are reported through the button's change event.
TRefObject* AttachToolBarCombo(TFrameSpeedButton* Button);
void SetButtonPopup(TFrameControl* ACtrl, bool Value);
void SetEditPopup(TFrameControl* ACtrl, bool Value);
bool IsEditBtnClick(TRefObject* Sender);
