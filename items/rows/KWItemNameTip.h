// The tip that shows a hovered row's full name: one per process, a framework tip window with a
// static text, attached to the frame that holds the hovered row (the list) and detached when
// the mouse leaves the row or the list's content moves.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "items/base/KWElementEventMap.h"

class CKWItemNameTip {
 public:
  // The tip, created on first use, a singleton of the module context.
  static CKWItemNameTip* GetInstance();
  static bool Exists();

  // Shows the tip for a hovered row: its owner frame, the text and the name's rectangle (row
  // coordinates). A null row detaches the tip.
  static void Show(IPWElement* row, const char16_t* text, PWRect nameRect);
  // A row going away detaches the tip when the tip is its own.
  static void ForgetOwner(IPWElement* row);

  // Attaches to an owner frame (none: detaches).
  HRESULT Show(IPWElement* owner);
  HRESULT SetText(const char16_t* text);
  // Places the window on a rectangle of the screen.
  HRESULT SetRect(PWRect screenRect);

  IPWWindow* Window() const { return window_.get(); }
  IPWElement* Owner() const { return owner_.get(); }
  IPWElement* Row() const { return row_; }

 private:
  friend class CKWModuleContext;
  CKWItemNameTip();
  ~CKWItemNameTip();
  CKWItemNameTip(const CKWItemNameTip&) = delete;
  CKWItemNameTip& operator=(const CKWItemNameTip&) = delete;

  bool EnsureWindow();
  HRESULT OnOwnerMoved(PWEventArgs* args);

  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IPWStatic> text_;
  CKWComPtr<IPWElement> owner_;
  IPWElement* row_ = nullptr;  // compared only, never called
  CKWElementEventMap<CKWItemNameTip> events_;
};
