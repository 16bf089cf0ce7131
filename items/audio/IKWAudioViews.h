// The own operations of the voice views and of the high-quality voice view's logic. Each class
// is made by its interface's id.
#pragma once

#include "client/basalt/KWData.h"
#include "client/services/IKWCallback.h"
#include "public/IKWCollectionView.h"
#include "public/IKWEntityLogic.h"

// A voice clip's view: a note line and the client's player.
struct IKWAudioView : IKWCollectionView {
  KW_DECLARE_IID("D77A9D0C-88E5-465C-B14B-783795B4A35D");
  virtual HRESULT SetNote(const char16_t* text) = 0;
  // The whole item tree; the player is asked for its Content.
  virtual HRESULT SetContent(IKWData* itemData) = 0;

 protected:
  ~IKWAudioView() = default;
};

// A high-quality voice clip's view: picture, title, summary, a save button and, once a copy is
// saved, a tip that shows it in its folder.
struct IKWHQAudioView : IKWCollectionView {
  KW_DECLARE_IID("C0B49052-FA9A-4A81-9A6A-EC9EF711780C");
  virtual HRESULT SetImage(const char16_t* path) = 0;
  virtual HRESULT SetTitle(const char16_t* text) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;
  // E_FAIL without the view's logic.
  virtual HRESULT RefreshSavedState() = 0;

 protected:
  ~IKWHQAudioView() = default;
};

// The file jobs of a high-quality voice view. Their callback gets Invoke(-2, 0) when the job
// succeeded and Invoke(-3, 0) when it failed.
struct IKWHQAudioLogic : IKWEntityLogic {
  KW_DECLARE_IID("F44B8B8A-0371-49DA-9E9F-8B7847B7CDCF");
  // The qualified path of the item's local audio file.
  virtual HRESULT SetFilePath(const char16_t* path) = 0;
  // Whether the saved copy exists; E_INVALIDARG without out pointer.
  virtual HRESULT ValidateFile(BOOL* saved) = 0;
  virtual HRESULT SaveAs(IKWCallback* callback) = 0;
  virtual HRESULT OpenFolder(IKWCallback* callback) = 0;

 protected:
  ~IKWHQAudioLogic() = default;
};
