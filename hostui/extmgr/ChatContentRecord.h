// What the chat extractors read out of a selection or a message: the text, whether a system face
// was met, the picture entries, the rich-media sequence and the voice clips.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

struct ChatContentRecord {
  ChatContentRecord() {
    Util::Data::CreateKWArray(&PicInfos);
    Util::Data::CreateKWArray(&RichMedias);
    Util::Data::CreateKWArray(&Audios);
  }
  CKWStringW strText;
  DWORD bHasFace = 0;
  CKWComPtr<IKWArray> PicInfos;
  CKWComPtr<IKWArray> RichMedias;
  CKWComPtr<IKWArray> Audios;
};
