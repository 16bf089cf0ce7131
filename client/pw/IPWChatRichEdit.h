// What the chat window's rich edit adds for its readers: the embedded objects it holds (each
// answers IPWRichObject and the interface of its kind), the flag that tells the message history
// from the input box, and the message bubbles of the history with their header information.
#pragma once

#include "client/pw/IPWRichEdit.h"

// Every object embedded in the chat's rich edit answers it.
struct IPWRichObject : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50040");
  // PWRichRunKind of what it shows.
  virtual DWORD GetObjectKind() = 0;

 protected:
  ~IPWRichObject() = default;
};

// An object that shows a text of its own (a message header, a quoted name).
struct IPWRichTextObj : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50041");
  virtual HRESULT GetText(CKWStringW* text) = 0;

 protected:
  ~IPWRichTextObj() = default;
};

// A system face.
struct IPWRichFaceObj : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50042");
  virtual HRESULT GetFaceCode(DWORD* code) = 0;

 protected:
  ~IPWRichFaceObj() = default;
};

struct IPWChatRichEdit : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50043");
  // 1 for the message history (a display control), 0 for the input box.
  virtual HRESULT SetDisplayControl(BOOL display) = 0;
  virtual HRESULT IsDisplayControl(BOOL* display) = 0;
  // Appends an embedded object (one position).
  virtual HRESULT InsertObject(IUnknown* object) = 0;
  // The bubble information of an object: {bBubbleShow, bShowNick, bstrNick, bstrTime}.
  virtual HRESULT SetBubbleInfo(IUnknown* object, IKWData* info) = 0;
  // E_FAIL and null when the object has none.
  virtual HRESULT GetBubbleInfo(IUnknown* object, IKWData** info) = 0;
  // The message shown on the positions [start, end): a tree with DataMsg {iMsgPack, iMsgData}.
  virtual HRESULT AddMessageBubble(int32_t start, int32_t end, IKWData* message) = 0;
  // The message under a point of the control; E_FAIL when none is there.
  virtual HRESULT HitTestBubble(PWPoint pt, IKWData** message) = 0;

 protected:
  ~IPWChatRichEdit() = default;
};

// The text range message: fills the caller's buffer with the positions [cpMin, cpMax) and a
// terminating zero (an embedded object reads as U+FFFC); the buffer must hold cpMax - cpMin + 1
// units. Answers the count written without the zero.
inline constexpr DWORD kPWMsgGetTextRange = 0x44B;
struct PWTextRange {
  int32_t cpMin = 0;
  int32_t cpMax = 0;
  char16_t* lpstrText = nullptr;
};
// GetObject's index that looks the object up by the record's cp.
inline constexpr int32_t kPWRichObjectUseCp = -2;
inline constexpr char16_t kPWRichObjectChar = u'\xFFFC';

// Objects a chat window embeds.
HRESULT PWCreateRichTextObject(const char16_t* text, IUnknown** out);
HRESULT PWCreateRichFaceObject(DWORD faceCode, IUnknown** out);
