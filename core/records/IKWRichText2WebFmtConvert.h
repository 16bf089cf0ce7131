// The converter that turns the content of a chat message (a message pack) into the HTML of a
// note. The rich editor provides it as a class of the platform core, made under this interface
// id used as class id; the logic classes and the views reach it through
// CreateRichText2WebFmtConvert (RichMediaShared.h), which fails while no such class is there.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWRichText2WebFmtConvert : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1155");

  // `in` holds the message pack under "iMsgPack"; `out` gets a new tree {strHtml}. S_OK in every
  // case; `out` stays untouched when the input holds no message pack.
  virtual HRESULT Convert(IKWData* in, IKWData** out) = 0;

 protected:
  ~IKWRichText2WebFmtConvert() = default;
};
