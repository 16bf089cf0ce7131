// What the item views and the text logic build from message texts with the segmenter: the
// one-line summary, the whole-text link test and message packs filled from a text.
#pragma once

#include "client/basalt/KWString.h"
#include "client/granite/IKWMsgPack.h"

// The longest summary kept whole; a longer one keeps its first kSummaryCutLength characters.
inline constexpr int kSummaryMaxLength = 200;
inline constexpr int kSummaryCutLength = 199;

// 1 for an empty text (summary unchanged); else 0 with the summary form, cut to 199 characters
// when longer than 200 (never inside a surrogate pair) and without leading white space.
int MakeSummaryText(const CKWStringW& text, DWORD unused, CKWStringW& summary);
// TRUE when the host's link finder sees exactly one link, covering the whole text.
BOOL IsWholeTextUrl(const CKWStringW& text);
// One element per segment: texts, links (text elements the host shows as links), custom and
// system faces. E_FAIL for a null pack or an empty text.
HRESULT AppendTextToMsgPack(IKWMsgPack* pack, const CKWStringW& text);
