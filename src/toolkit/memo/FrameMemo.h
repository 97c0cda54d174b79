#pragma once
// The toolkit's multi-line text editor.
//
// The text is a list of paragraphs, one paragraph control (TFrameMultiline)
// each, stacked on a transparent content control inside a scroll box, with
// a lowered border drawn over it. Caret positions are (X, Y) = (characters
// before the caret, paragraph index); string positions run over the whole
// text with one position per paragraph break. InDel, replacing the
// selection, is the one editing primitive: typing, deleting, pasting, undo
// and the program's own appends all go through it, and the undo history
// (TMemoUndo) hears about each call. The caret control (TFrameMemoCaret)
// takes the keyboard and mouse, and the input client
// (TTextMemoInputClient) gives the platform's text input the text in string
// positions. Edits inside BeginUpdate/EndUpdate lay out and report their
// change once at the end of the outermost batch.
//
// Files are UTF-8 (a UTF-8 or UTF-16LE byte-order mark is honoured on
// reading) with CR LF between paragraphs and none after the last; every
// break form (CR, LF, CR LF, LF CR) is read. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FramePanel.h"

class TFrameBorder;
class TFrameMemoCaret;
class TFrameMultiline;
class TFrameScrollBox;
class TMemoTextCache;
class TMemoUndo;
class TMenuDesc;
class TStream;
class TTextMemoInputClient;

// Events of the memo besides the standard control events.
inline constexpr int32_t MEMO_EVENT_FONT = 101;         // after SetFont
inline constexpr int32_t MEMO_EVENT_CARET = 102;        // the caret moved while focused
inline constexpr int32_t MEMO_EVENT_MENU_CHOICE = 116;  // an item of the context menu was chosen

// Values of the context menu's items.
enum : int32_t {
  MEMO_MENU_UNDO = 1,
  MEMO_MENU_REDO = 2,
  MEMO_MENU_CUT = 3,
  MEMO_MENU_COPY = 4,
  MEMO_MENU_PASTE = 5,
  MEMO_MENU_DELETE = 6,
  MEMO_MENU_SELECT_ALL = 7,
};

// Every memo made while set gets an input client.
extern bool USEINPUTCLIENT;
// The caret bar's width in design pixels.
extern int32_t CURSORW;
// The default context menu: the edit box's "EditContextMenu" (its values
// are the MEMO_MENU_ ones), made on first use and kept for the process.
TMenuDesc* DefMemoPopupMenu();

// The content control holding the paragraphs; never hit.
class TTrasparent : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
};

class TFrameMemo : public TFrameControl {
public:
  explicit TFrameMemo(TDrawFrame* AFrame);

  std::vector<TFrameMultiline*> Lines;  // paragraph controls, children of Content
  TTrasparent* Content = nullptr;
  TFrameScrollBox* ScrollBox = nullptr;
  TPoint Spaces{5, 5};  // design pixels around the text
  TFrameBorder* Border = nullptr;
  bool WordWrap = false;
  TPoint SelStart, SelLast;  // SelLast is where the caret stands
  TFontParams Font;
  TFrameMemoCaret* CaretCtrl = nullptr;
  TMemoUndo* Undo = nullptr;  // owned
  TMemoTextCache* TextCache = nullptr;  // owned, shared by the paragraphs
  TMenuDesc* PopupMenu = nullptr;  // not owned; nil: DefMemoPopupMenu()
  THAlign HAlign = ha_Left;
  int32_t UpdateCount = 0;
  bool CaretScrollPending = false;
  TTextMemoInputClient* InputClient = nullptr;  // owned by the tags
  bool ReadOnly = false;
  bool WantTabs = false;
  bool AutoHeight = false;
  bool Closing = false;   // being disposed: no paragraph is made any more
  bool Aligning = false;  // inside DoAlignText (the auto height resizes the memo)
  int32_t AlignCount = 0; // layout passes run, for callers that measure batching

  // Appearance.
  void SetColor(const TFColorA& C);
  TFColorA GetColor() const;
  void SetFont(const TFontParams& F);
  void SetWordWrap(bool B);
  void SetHAlign(THAlign A);
  void SetSpaces(const TPoint& P);
  void SetBorder(int32_t W);
  int32_t GetBorder() const;
  TFontParams GetControlFont() override { return Font; }

  // Text.
  int32_t GetCount() const { return int32_t(Lines.size()); }
  // Makes paragraph 0 first when there is none.
  TFrameMultiline* GetMemoLine(int32_t Index);
  String GetLines(int32_t Index);
  // Replaces paragraph Index's text (appends a paragraph for a missing
  // one); S is not split. Clears the undo history.
  void SetLines(int32_t Index, const String& S);
  String GetText() const;
  String GetSelectedText() const;
  // The text between two caret positions, CR LF between paragraphs.
  String GetRangeText(const TPoint& A, const TPoint& B) const;
  TFrameMultiline* InsertNewLine(int32_t Index);
  // Replaces the selection by S; answers the removed text (CR between
  // paragraphs).
  String InDel(const String& S);
  // A new paragraph at Index holding S; clears the undo history.
  bool InsertString(int32_t Index, const String& S);
  bool AddText(const String& S);
  bool AddNewLine(const String& S);
  void Clear();

  // Selection and caret.
  void SetSelStart(const TPoint& P);
  void SetSelLast(const TPoint& P);
  void SetSelected(const TPoint& Start, const TPoint& Caret);
  void SetCaretPos(const TPoint& P) { SetSelected(P, P); }
  bool GotoBegining();
  void SelectAll();
  void MoveCaretTo(int32_t S, bool Extend);
  int32_t ShiftCaret(bool Right, bool Word);
  int32_t CaretPosToStringPos(const TPoint& P) const;
  TPoint StringPosToCaretPos(int32_t S) const;
  int32_t GetTextLength() const;
  bool IsBackSel(const TPoint& A, const TPoint& B) const;
  bool IsDelSel(const TPoint& A, const TPoint& B) const;
  bool LineAtMouse(const TPoint& WindowPoint, int32_t& Index);
  void CaretPosToScreen(const TPoint& P);
  // Scrolls R (window coordinates) into the view of Box with margins M.
  static void ScrollRectIntoView(TFrameScrollBox* Box, const TRect& R, const TPoint& M);

  // Batching.
  void BeginUpdate();
  void EndUpdate();
  void DoChange(TRefObject* Sender) override;
  bool GetUndoLock() const;
  void SetUndoLock(bool B);
  void DoAlignText();

  // Files. CodePage is not used.
  bool LoadFromFile(const String& Name, uint32_t CodePage = 0);
  bool LoadFromStream(TStream* Stream, uint32_t CodePage = 0);
  // Writes a temporary file beside Name and renames it over Name.
  bool SaveToFile(const String& Name, bool WithBOM);
  bool SaveToStream(TStream* Stream, bool WithBOM);
  // Sets the text from decoded file content (every break form).
  void LoadText(const String& Text);

  // Input, focus and menus.
  void DoKeyboard(TKeyboardData* Data) override;
  void DoKeyboardAfter(TKeyboardData* Data) override;
  void DoMouse(TMouseData* M) override;
  int32_t DoMouseHitTest(TMouseData* M) override;
  void DoFocusChange() override;
  void DoPopupMenu(const TPoint& WindowPoint);
  TMenuDesc* GetPopupMenu();
  // Performs the context menu's command Value.
  void DoMenuCommand(int32_t Value);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void SetInputClientActive(bool Active);
  void DoAfterSetSize() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  void AfterSelectionChanged();
  TPoint ClampPos(const TPoint& P);
  String DoDeleteText(const TPoint& A, const TPoint& B);
  int32_t DoInsertText(const TPoint& P, const String& S);
  void SetClientSelection(int32_t Start, int32_t Caret);
  void ResetUndo();
  int32_t ScaledSpace(int32_t V);
};

TFrameMemo* AllocFrameMemo(TDrawFrame* AFrame, const String& AName);
// The length of the line of S starting at I (from 1) before the next
// break, and the break's length K (0 at the end, 2 for CR LF or LF CR).
int32_t DoScanLine(const String& S, int32_t I, int32_t Count, int32_t& K);
