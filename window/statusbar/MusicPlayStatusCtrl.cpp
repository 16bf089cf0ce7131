/*
 * Keeps the play state and the item's name apart and rebuilds the joined text, with no separator,
 * whenever either changes, so the setters may come in any order.
 */
#include "window/statusbar/MusicPlayStatusCtrl.h"

HRESULT CMusicPlayStatusCtrl::Create(IPWFrame* parent, IKWData* params) {
  return CreateItemCtrl(parent, params, u"MusicPlayStatus", u"MusicPlayImage", u"MusicPlayText");
}

HRESULT CMusicPlayStatusCtrl::SetPlayState(const char16_t* state) {
  // Null counts as empty text.
  playState_ = state ? state : u"";
  ShowState();
  return S_OK;
}

HRESULT CMusicPlayStatusCtrl::SetSongName(const char16_t* name) {
  songName_ = name ? name : u"";
  ShowState();
  return S_OK;
}

void CMusicPlayStatusCtrl::ShowState() {
  CKWStringW text = playState_;
  text.str() += songName_.str();
  ShowText(text);
}
