// The editor of the independent editor windows: the raw editor, wrapped so that the windows make
// it by an id of its own.
#pragma once

#include "editor/control/KWRichEditorForwarder.h"

class CKWWebRichEditor : public CKWRichEditorForwarder<IKWWebRichEditor>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWWebRichEditor);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWWebRichEditor)
    KW_RICH_EDITOR_WRAPPER_ENTRIES()
  KW_END_INTERFACE_MAP()
};
