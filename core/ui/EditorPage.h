// The page a note's HTML is stored and shown in, and where the editor page lies.
#pragma once

#include "client/basalt/KWData.h"

// The fixed page template (built once) with its fields "$editable$" and "$content$".
const CKWStringW& GetEditorHtmlTemplate();
// The plain file path of the host's editor page ("Editor\html\editor.html" below misc).
void GetEditorHtmlPath(CKWStringW& path);
// The filled page in a new buffer, UTF-8 without a terminating zero; the content goes in
// unescaped. Nothing happens for a null out pointer.
void BuildEditorHtmlPage(const CKWStringW& content, BOOL editable, IKWBuffer** out);
