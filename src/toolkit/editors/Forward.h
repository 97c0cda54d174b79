#pragma once
// Forward declarations of the editors library.

class TTextStore;
class TFrameEditText;
class TEditTextUndo;
class TStdUndo;
class TEditInputClient;
class TEditStyle;
class TFrameEdit;
class TRepeatHelper;
class TEditInputField;
